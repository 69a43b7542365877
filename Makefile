# The two commands a developer needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run run-demo test lint format bench bundle clean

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
