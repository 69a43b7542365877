# The two commands a developer needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: setup configure build run run-demo test test-sanitize fuzz loadtest lint format bench bundle clean

setup:
	@bash scripts/setup

configure: setup
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/pennrix

# Pennrix in demo mode on a fresh temporary data folder filled with the demo data.
run-demo: build
	@bash scripts/run-demo $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The C++ test suites built with AddressSanitizer and UndefinedBehaviorSanitizer. The browser
# tests stay out: they drive the same pages the HTTP tests cover, only slower.
test-sanitize: setup
	@test -f $(SANITIZE_BUILD)/build.ninja || cmake -S . -B $(SANITIZE_BUILD) -G Ninja \
		-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPENNRIX_SANITIZE=ON
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1 \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -E '^e2e_'

# Every fuzz target for FUZZ_SECONDS from its seeds; crashes land in tests/fuzz/regressions.
fuzz:
	@bash scripts/setup fuzz
	@bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Concurrent saves and page reads against the real program (LOADTEST_SECONDS, default 60).
loadtest: configure
	@cmake --build $(BUILD) --target pennrix pennrix-loadtest -j $(JOBS)
	@LOADTEST_SECONDS=$${LOADTEST_SECONDS:-60} ./$(BUILD)/tests/load/pennrix-loadtest ./$(BUILD)/pennrix

lint: configure
	@bash scripts/lint $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The installable "Pennrix.app" and its signed-update package, in build/bundle/.
bundle: configure
	@cmake --build $(BUILD) --target bundle

bench: build
	@bash scripts/bench $(BUILD)

clean:
	@rm -rf $(BUILD)
