#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "data/VelkoraChatRoomsComment.h"
#include "data/VelkoraProperty.h"
#include "data/VelkoraUserInternal.h"

namespace velkora {

// One chat-room topic with its comments. Comments of a reply arrive as events; whoever keeps the topic
// moves them into its comment set (one comment per id) with `addComment`.
class VelkoraChatRoomsTopic {
    VELKORA_MODEL_PROPERTY(int32_t, topicId, TopicId)
    VELKORA_MODEL_PROPERTY(int32_t, changeNumber, ChangeNumber)
    VELKORA_MODEL_PROPERTY(int32_t, commentsNumber, CommentsNumber)
    VELKORA_MODEL_PROPERTY(int32_t, likesNumber, LikesNumber)
    VELKORA_MODEL_PROPERTY(bool, isRemoved, IsRemoved)
    VELKORA_MODEL_PROPERTY(bool, isObject, IsObject)
    VELKORA_MODEL_PROPERTY(OptionalDate, dateTime, DateTime)
    VELKORA_MODEL_PROPERTY(OptionalText, title, Title)
    VELKORA_MODEL_PROPERTY(OptionalText, text, Text)
    VELKORA_MODEL_PROPERTY(OptionalText, contentType, ContentType)
    VELKORA_MODEL_PROPERTY(OptionalText, photoUrl, PhotoUrl)
    VELKORA_MODEL_PROPERTY(VelkoraUserPtr, user, User)

public:
    using Comments = std::vector<VelkoraChatRoomsCommentPtr>;

    // Every comment, by comment id: the newest first when `topNewest`, else the oldest first.
    Comments getComments(bool topNewest) const;
    // Every comment, oldest (lowest id) first, without a copy.
    const Comments& comments() const { return *comments_.list; }
    // The same list, shared with whoever shows it: a comment newer than all others is added at its end in
    // place, and every other change (a comment replaced, put between others or deleted, the topic reset)
    // leaves the shared list as it was and goes on with a copy of its own. A holder that keeps the count
    // it took finds those comments, unchanged, at the start of the list it holds, and takes a large topic
    // without touching each comment.
    std::shared_ptr<const Comments> sharedComments() const { return comments_.list; }
    // Stores the comment under its id, replacing one with the same id.
    // True when the comment was not held yet (a comment held already is replaced by the newer copy).
    bool addComment(const VelkoraChatRoomsCommentPtr& comment);
    // Removes the comment; one the topic held leaves its count too. Says whether it was held.
    bool deleteComment(int32_t commentId);
    // Removes every comment and event; the read position goes back to the start.
    void reset();
    void addTopicEvents(const Comments& events);
    // The events added since the previous call, oldest first; each event is handed out once.
    Comments getLatestTopicEvents();
    bool hasPhoto() const { return photoUrl_ && !photoUrl_->empty(); }

    static Comments sortedCommentsArray(Comments comments, bool topNewest);

private:
    // A list shared by pointer whose copies are deep: two topics never add to one list.
    struct CommentList {
        std::shared_ptr<Comments> list = std::make_shared<Comments>();
        CommentList() = default;
        CommentList(const CommentList& other) : list(std::make_shared<Comments>(*other.list)) {}
        CommentList(CommentList&& other) noexcept : list(std::exchange(other.list, std::make_shared<Comments>())) {}
        CommentList& operator=(const CommentList& other) {
            if (this != &other) list = std::make_shared<Comments>(*other.list);
            return *this;
        }
        CommentList& operator=(CommentList&& other) noexcept {
            if (this != &other) list = std::exchange(other.list, std::make_shared<Comments>());
            return *this;
        }
    };
    // The list to change other than at its end: a list someone holds is left as it is.
    Comments& rewritable();

    // By id, ascending: comments mostly come newer than all before them, and are then appended.
    CommentList comments_;
    Comments topicEvents_;
    size_t nextTopicEventIndex_ = 0;
};

using VelkoraChatRoomsTopicPtr = std::shared_ptr<VelkoraChatRoomsTopic>;

} // namespace velkora
