/*
 * Keeps a topic's comments in one list sorted by ascending id, shared by pointer with readers, and
 * separately queues reply events behind a moving read index. addComment appends the newest id in
 * place. Any other change goes through rewritable, which first copies the list if a reader still
 * holds it. reset swaps in a fresh list and empties the event queue.
 */
#include "data/VelkoraChatRoomsTopic.h"

#include <algorithm>

namespace velkora {

VelkoraChatRoomsTopic::Comments VelkoraChatRoomsTopic::sortedCommentsArray(Comments comments, bool topNewest) {
    // The sort is stable, so two comments with the same id keep their incoming order in either
    // direction.
    std::stable_sort(comments.begin(), comments.end(), [topNewest](const auto& a, const auto& b) {
        return topNewest ? a->commentId() > b->commentId() : a->commentId() < b->commentId();
    });
    return comments;
}

VelkoraChatRoomsTopic::Comments VelkoraChatRoomsTopic::getComments(bool topNewest) const {
    const Comments& all = comments();
    // Reversing is enough because the list is always kept ascending by id; no sort is needed.
    if (topNewest) return Comments(all.rbegin(), all.rend());
    return all;
}

VelkoraChatRoomsTopic::Comments& VelkoraChatRoomsTopic::rewritable() {
    // A count above one means a reader took sharedComments. That reader keeps the old list
    // unchanged, and this topic switches to its own copy.
    if (comments_.list.use_count() > 1) comments_.list = std::make_shared<Comments>(*comments_.list);
    return *comments_.list;
}

namespace {
bool lowerId(const VelkoraChatRoomsCommentPtr& c, int32_t id) {
    return c->commentId() < id;
}
} // namespace

bool VelkoraChatRoomsTopic::addComment(const VelkoraChatRoomsCommentPtr& comment) {
    if (!comment) return false;
    const int32_t id = comment->commentId();
    Comments& all = *comments_.list;
    // Example: with ids 3 and 7 held, id 9 is appended here, while id 5 takes the path below and
    // lands between 3 and 7.
    if (all.empty() || all.back()->commentId() < id) {
        all.push_back(comment);
        return true;
    }
    Comments& list = rewritable();
    auto at = std::lower_bound(list.begin(), list.end(), id, lowerId);
    if (at != list.end() && (*at)->commentId() == id) {
        *at = comment;
        return false;
    }
    list.insert(at, comment);
    return true;
}

bool VelkoraChatRoomsTopic::deleteComment(int32_t commentId) {
    const Comments& all = comments();
    auto found = std::lower_bound(all.begin(), all.end(), commentId, lowerId);
    if (found == all.end() || (*found)->commentId() != commentId) return false;
    // The position is kept as an index because rewritable may swap in a copy, leaving found
    // pointing into the old list.
    const auto index = found - all.begin();
    Comments& list = rewritable();
    list.erase(list.begin() + index);
    // The count is of the topic's comments: the one just removed is no longer among them.
    setCommentsNumber(std::max<int32_t>(commentsNumber() - 1, static_cast<int32_t>(list.size())));
    return true;
}

void VelkoraChatRoomsTopic::reset() {
    comments_.list = std::make_shared<Comments>();
    topicEvents_.clear();
    nextTopicEventIndex_ = 0;
}

void VelkoraChatRoomsTopic::addTopicEvents(const Comments& events) {
    for (const auto& e : events) {
        if (e) topicEvents_.push_back(e);
    }
}

VelkoraChatRoomsTopic::Comments VelkoraChatRoomsTopic::getLatestTopicEvents() {
    // Returns the events from the read index to the end, then moves the index to the end. Later
    // calls return an empty vector until addTopicEvents adds more.
    Comments latest(topicEvents_.begin() + static_cast<std::ptrdiff_t>(nextTopicEventIndex_), topicEvents_.end());
    nextTopicEventIndex_ = topicEvents_.size();
    return sortedCommentsArray(std::move(latest), false);
}

} // namespace velkora
