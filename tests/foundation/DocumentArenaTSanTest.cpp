// A document read on one thread and handed over, then taken apart on several at once: parts moved to other
// threads and let go there, copies and moves made side by side. The arena goes once, after its last
// container, and ThreadSanitizer finds nothing to report.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

using namespace velkora::foundation;

namespace {

// [[{"n": i, "text": …}, …], …]: `parts` arrays of `each` dictionaries, made as a reader makes them.
Value readOnAnotherThread(int parts, int each) {
    Value document;
    std::thread reader([&] {
        DocumentArena* arena = DocumentArena::create(0);
        const auto elements = DocumentAllocator<Value>::lending(arena);
        const auto entries = Dictionary::Allocator::lending(arena);
        Value outer(std::in_place_type<Array>, DocumentAllocator<Value>(arena));
        for (int p = 0; p < parts; ++p) {
            Value& part = outer.asArray()->emplace_back(std::in_place_type<Array>, elements);
            for (int i = 0; i < each; ++i) {
                Value& d = part.asArray()->emplace_back(std::in_place_type<Dictionary>, entries);
                d.asDictionary()->appendUnchecked("n", i);
                d.asDictionary()->appendUnchecked("text", "a text too long to be kept inline " + std::to_string(i));
            }
        }
        arena->seal();
        arena->release();
        document = std::move(outer);
    });
    reader.join();
    return document;
}

} // namespace

TEST(DocumentArenaTSan, PartsLetGoOnSeveralThreadsAtOnce) {
    for (int round = 0; round < 20; ++round) {
        Value document = readOnAnotherThread(4, 200);
        Array& parts = *document.asArray();
        std::vector<std::thread> threads;
        for (int p = 0; p < 4; ++p) {
            threads.emplace_back([part = std::move(parts[static_cast<size_t>(p)]), p]() mutable {
                Value copy = part;
                Value moved = std::move(part);
                EXPECT_EQ(copy, moved);
                EXPECT_EQ(moved.at(199)["n"].int64Or(-1), 199);
                // Growing after the seal takes room from the heap, on whichever thread grows.
                for (int i = 0; i < 50; ++i)
                    moved.asArray()->emplace_back(p);
                EXPECT_EQ(moved.size(), 250u);
            });
        }
        // The document itself goes while the parts are still in use.
        document = Value();
        for (auto& t : threads)
            t.join();
    }
}
