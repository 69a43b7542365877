#include "core/made_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pennrix::core {
namespace {

using Piece = std::vector<int>;

TEST(MadeAhead, GivesEveryPieceInOrderWithItsRoomMadeOnTheCallersThread) {
    const auto caller = std::this_thread::get_id();
    for (std::size_t workers : {1, 2, 3}) {
        std::vector<std::size_t> made_by(20, 99);
        MadeAhead<Piece> pieces(
            20, workers,
            [&](std::size_t index, Piece& piece) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                piece.assign(index % 4 + 1, -1);
            },
            [&](std::size_t index, std::size_t worker, Piece& piece) {
                EXPECT_NE(std::this_thread::get_id(), caller);
                // Uneven work, so that a piece finished out of turn would show.
                if (index % 3 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                for (int& value : piece)
                    value = static_cast<int>(index);
                made_by[index] = worker;
            });
        for (std::size_t index = 0; index < 20; ++index) {
            const Piece& piece = pieces.next();
            EXPECT_EQ(piece, Piece(index % 4 + 1, static_cast<int>(index))) << workers;
            EXPECT_EQ(made_by[index], index % workers);
        }
    }
}

TEST(MadeAhead, AFailedPieceReachesTheCallerInItsTurn) {
    MadeAhead<Piece> pieces(
        10, 2, [](std::size_t, Piece&) {},
        [](std::size_t index, std::size_t, Piece& piece) {
            if (index == 3)
                throw std::runtime_error("kaputt");
            piece = {static_cast<int>(index)};
        });
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(pieces.next(), Piece{index});
    EXPECT_THROW(pieces.next(), std::runtime_error);
}

TEST(MadeAhead, ACallerThatStopsEarlyLeavesNoThreadBehind) {
    std::atomic<int> made{0};
    {
        MadeAhead<Piece> pieces(1000, 2, [](std::size_t, Piece&) {},
                                [&](std::size_t, std::size_t, Piece&) { ++made; });
        pieces.next();
    }
    // One more piece than workers can be ahead of the caller.
    EXPECT_LE(made.load(), 4);
}

}  // namespace
}  // namespace pennrix::core
