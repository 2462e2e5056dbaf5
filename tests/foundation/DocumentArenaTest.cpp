// Containers made in a document's arena, the way a reader makes them: the outermost holds a share, those
// inside borrow it. Whatever leaves the document stays valid once the document is gone, and memory is given
// back to the heap only where the heap gave it (the address sanitizer reports a free of arena memory, a use
// of room given back or of an arena that went, and a block never given back).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/foundation/Value.h"

using namespace velkora::foundation;

namespace {

// {"list": [{"n": 0, "text": "…"}, …], "name": "…"}, filled as a reader fills it, then sealed; the caller
// holds only the document.
Value makeDocument(int elements, size_t expectedBytes = 0) {
    DocumentArena* arena = DocumentArena::create(expectedBytes);
    const auto inner = DocumentAllocator<Value>::lending(arena);
    const auto innerEntries = Dictionary::Allocator::lending(arena);
    Value document(std::in_place_type<Dictionary>, Dictionary::Allocator(arena));
    Value& list = document.asDictionary()->emplaceUnchecked("list", Value(std::in_place_type<Array>, inner)).second;
    for (int i = 0; i < elements; ++i) {
        Value& element = list.asArray()->emplace_back(std::in_place_type<Dictionary>, innerEntries);
        element.asDictionary()->appendUnchecked("n", i);
        element.asDictionary()->appendUnchecked("text", "element number " + std::to_string(i) + " of the list");
    }
    document.asDictionary()->appendUnchecked("name", "a document long enough not to fit inline");
    arena->seal();
    arena->release();
    return document;
}

void expectElements(const Array& list, int count) {
    ASSERT_EQ(list.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(list[i]["n"].int64Or(-1), i);
        EXPECT_EQ(list[i]["text"].textOr(""), "element number " + std::to_string(i) + " of the list");
    }
}

} // namespace

// A document larger than its first block spans several; each way a part can leave it keeps the part whole
// after the document is gone.
TEST(DocumentArena, PartsThatLeaveADocumentOutliveIt) {
    struct Case {
        const char* what;
        Array (*takeOut)(Value& document);
    };
    const Case cases[] = {
        {"moved out", [](Value& d) { return std::move(*d.asDictionary()->find("list")->asArray()); }},
        {"copied out", [](Value& d) { return Array(*d["list"].asArray()); }},
        {"copied over a heap array",
         [](Value& d) {
             Array out{1, 2, 3};
             out = *d["list"].asArray();
             return out;
         }},
        {"swapped with a heap array",
         [](Value& d) {
             Array out{1, 2, 3};
             std::swap(out, *d.asDictionary()->find("list")->asArray());
             return out;
         }},
        {"moved as a whole value, then out of it",
         [](Value& d) {
             Value moved = std::move(d);
             return std::move(*moved.asDictionary()->find("list")->asArray());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array part;
        {
            Value document = makeDocument(2000, 1024);
            part = c.takeOut(document);
        }
        expectElements(part, 2000);
    }
}

// After the seal a container that grows takes its new room from the heap; the room it leaves in the arena
// is never handed to the heap's free.
TEST(DocumentArena, ContainersGrowIntoTheHeapAfterTheSeal) {
    Value document = makeDocument(10);
    Array& list = *document.asDictionary()->find("list")->asArray();
    for (int i = 10; i < 1000; ++i) {
        Dictionary element;
        element.set("n", i);
        element.set("text", "element number " + std::to_string(i) + " of the list");
        list.emplace_back(std::move(element));
    }
    document.asDictionary()->set("extra", "one more member, past the reserved room");
    expectElements(*document["list"].asArray(), 1000);
    EXPECT_EQ(document["extra"].textOr(""), "one more member, past the reserved room");
    // A copy shares nothing with the arena.
    Value copy = document;
    document = Value();
    expectElements(*copy["list"].asArray(), 1000);
    EXPECT_EQ(copy["name"].textOr(""), "a document long enough not to fit inline");
}

// The block an arena gives back is used again by the next one, whatever sizes follow each other.
TEST(DocumentArena, DocumentsOfSwingingSizesOneAfterAnother) {
    for (int elements : {3, 4000, 1, 30000, 200, 0, 5}) {
        SCOPED_TRACE(elements);
        Value document = makeDocument(elements, static_cast<size_t>(elements) * 64);
        expectElements(*document["list"].asArray(), elements);
    }
}
