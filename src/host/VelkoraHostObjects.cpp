// The host's objects: users, chat rooms and their comments, single values of topics and quizzes, and
// messages, each reading through to the kit's own records.
#include <optional>
#include <set>

#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraQuizzesRepository.h"
#include "data/VelkoraUsersRepository.h"
#include "data/VelkoraUtils.h"
#include "host/HostInternals.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "server/VelkoraServerApi.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraFeatureRegistry.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "velkora/VKChatRoomTopic.h"
#include "velkora/VKQuiz.h"
#include "velkora/VelkoraFeatures.h"
#include "velkora/VelkoraNotifications.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

// Each use in this file reaches the agent singleton through here, so the session's user and user
// info are read fresh at every call, not kept from an earlier one.
VelkoraAgentInternal& session() {
    return VelkoraAgentInternal::instance();
}

// One request of a host object on its way: it lives until its one answer, which runs the host's block
// once. The kit's callbacks hold their caller weakly, so the request is held here meanwhile.
class Pending : public std::enable_shared_from_this<Pending> {
public:
    using Answer = std::function<void(const Value&)>;
    using Failure = std::function<void(const foundation::ErrorPtr&)>;

    // The constructor is private, so this is the only way to make a request; the request goes into
    // the shared held set before any call goes out, and only finish takes it out again.
    static std::shared_ptr<Pending> start() {
        auto p = std::shared_ptr<Pending>(new Pending());
        held().insert(p);
        return p;
    }
    // The callback for the server client: either function ends the request.
    VelkoraCallback callback(Answer answer, Failure failure) {
        // shared_from_this works here because start always makes the request owned by a
        // shared_ptr.
        auto self = shared_from_this();
        // The request is passed as the callback's owner, and each lambda also captures self, so
        // the callback keeps it alive. finish runs before the host's function, so the request has
        // already left the held set when that function runs.
        return VelkoraCallback::make(
            self,
            [self, answer = std::move(answer)](const Value& v) {
                self->finish();
                answer(v);
            },
            [self, failure = std::move(failure)](const foundation::ErrorPtr& e) {
                self->finish();
                failure(e);
            });
    }
    // Waits for the session's next word about the user's data, then runs `then` once. The account has
    // changed by then: data that did not come (asked for again later) does not undo that, so the host
    // hears its call went through either way, and is never left waiting.
    void awaitUserData(std::function<void()> then) {
        auto self = shared_from_this();
        // The function sits in one shared slot that both observers capture; whichever notification
        // comes first takes it, and the other then finds the slot empty.
        auto once = std::make_shared<std::function<void()>>(std::move(then));
        auto heard = [self, once](const foundation::Notification&) {
            // If both notifications arrive, for example received and later not-received, this
            // makes the second one a no-op.
            if (!*once) return;
            // The function is taken out of the slot before it runs, so it cannot run twice even if
            // running it posts another of these notifications.
            auto run = std::exchange(*once, nullptr);
            // Replacing both observers with empty ones stops listening and drops the lambdas,
            // which were the observers' hold on self.
            self->received_ = {};
            self->notReceived_ = {};
            self->finish();
            run();
        };
        // Listening for both the received and the not-received notification is what makes `then`
        // run whichever way the data turns out.
        received_ = foundation::NotificationObserver("VelkoraUserDataReceived", nullptr, heard);
        notReceived_ = foundation::NotificationObserver(VelkoraAgentInternal::kUserDataNotReceivedNotification,
                                                        nullptr, heard);
        // The answering callback has already called finish, so the request goes back into the held
        // set here; otherwise only the request's own observers would point at it.
        held().insert(self);
    }
    void finish() {
        // The helper holds this request's callbacks, which hold the request: it goes once the call that
        // answered has returned.
        if (helper) foundation::RunLoop::main().post([gone = std::move(helper)] {});
        helper = nullptr;
        // The set compares pointers, so erasing a request that is not held does nothing, and
        // finish can safely run more than once.
        held().erase(shared_from_this());
    }
    // Set only by connectAndAwait; the helper is kept on the request so that it lives as long as
    // its call.
    std::shared_ptr<VelkoraUserSignUpHelper> helper;

private:
    Pending() = default;
    // A function-local static, so every request in the process shares this one holder.
    static std::set<std::shared_ptr<Pending>>& held() {
        static std::set<std::shared_ptr<Pending>> all;
        return all;
    }
    // Empty until awaitUserData sets them, and emptied again once a notification is heard.
    foundation::NotificationObserver received_, notReceived_;
};

// A new wrapper is made on each call, so two calls give different objects over the same record;
// with no session user the result is null.
std::shared_ptr<VelkoraUser> current() {
    return host::wrapUser(session().velkoraUser());
}

// Judged by the identity the record's account stands on, never by names: an account signed up without a
// name is still signed in, and signing it out must not be refused as already done.
bool authenticated() {
    auto info = session().getUserInfo();
    // A session without user info counts as not signed in.
    return info && info->isSignedIn();
}

// The signed-in user's data arrives after the service's answer: the block runs then. The helper announces
// the change itself, as it does for every screen's connect.
void connectAndAwait(const std::shared_ptr<Pending>& pending, const Value& details, int32_t connectType, int32_t method,
                     bool implicitSwitch, const VelkoraUser::Completion& completion) {
    // A new helper is made for each call and parked on the request, because nothing else keeps it
    // while the server answers.
    pending->helper = VelkoraUserSignUpHelper::create();
    // The fourth argument is false for every caller. connectType and method come from the caller:
    // email login passes 1 and 1, sign-up 0 and 1, Facebook 1 and 2, and Twitter 1 and 3.
    pending->helper->connectServerWithDetails(details, connectType, method, false, implicitSwitch,
                                              pending->callback(
                                                  [pending, completion](const Value&) {
                                                      // On success the block waits for the user-data word,
                                                      // so current() already gives the user after the
                                                      // change when the host's completion runs.
                                                      pending->awaitUserData([completion] {
                                                          if (completion) completion(current(), true);
                                                      });
                                                  },
                                                  [completion](const foundation::ErrorPtr&) {
                                                      // On failure the completion runs at once, with
                                                      // whatever user the session still holds and false.
                                                      if (completion) completion(current(), false);
                                                  }));
}

// Checks a precondition; a failed one answers at once with the current user.
bool refused(bool condition, const char* warning, const VelkoraUser::Completion& completion, bool answer = false) {
    // A condition that does not hold returns false, with no log and no answer, and the caller goes
    // on.
    if (!condition) return false;
    Log::line(warning);
    // answer defaults to false; logout passes true, so logging out while already logged out
    // reports success.
    if (completion) completion(current(), answer);
    return true;
}

std::shared_ptr<VelkoraChatRoom> wrapTopic(const VelkoraChatRoomsTopicPtr& topic) {
    // A null topic gives a null room, so a repository lookup can be passed straight through.
    if (!topic) return nullptr;
    auto impl = std::make_shared<VelkoraChatRoom::Impl>();
    impl->topic = topic;
    return std::make_shared<VelkoraChatRoom>(impl);
}

// Unlike wrapTopic, this has no null check; getComments drops null entries before it calls here.
std::shared_ptr<VelkoraChatRoomComment> wrapComment(const std::shared_ptr<VelkoraChatRoomsComment>& comment) {
    auto impl = std::make_shared<VelkoraChatRoomComment::Impl>();
    impl->comment = comment;
    return std::make_shared<VelkoraChatRoomComment>(impl);
}

} // namespace

namespace host {
std::shared_ptr<VelkoraUser> wrapUser(const VelkoraUserPtr& user) {
    // Shared with other files through the host namespace: a null record gives a null wrapper, and
    // each call makes a new wrapper.
    if (!user) return nullptr;
    auto impl = std::make_shared<VelkoraUser::Impl>();
    impl->user = user;
    return std::make_shared<VelkoraUser>(impl);
}
} // namespace host

// ---- VelkoraUser: class operations

std::shared_ptr<VelkoraUser> VelkoraUser::currentUser() {
    return current();
}

void VelkoraUser::getUserByVelkoraId(const std::string& userId, Completion completion) {
    // An empty id answers null and false at once, without a request.
    if (userId.empty()) {
        if (completion) completion(nullptr, false);
        return;
    }
    // The repository is asked first. Its user counts as known only when it carries both an app id
    // and a user id; otherwise the server is asked.
    auto known = VelkoraUsersRepository::instance().userWithId(userId);
    if (known->appId() && known->userId()) {
        if (completion) completion(host::wrapUser(known), true);
        return;
    }
    auto pending = Pending::start();
    VelkoraServerApi::getOtherUserData(userId, pending->callback(
                                                   [completion](const Value& v) {
                                                       // The reply is read as a user record; a reply of
                                                       // another kind gives null and false through the
                                                       // success path, not the failure path.
                                                       auto user = v.asObject<VelkoraUserInternal>();
                                                       if (completion)
                                                           completion(user ? host::wrapUser(user) : nullptr,
                                                                      user != nullptr);
                                                   },
                                                   [completion](const foundation::ErrorPtr&) {
                                                       if (completion) completion(nullptr, false);
                                                   }));
}

void VelkoraUser::loginWithEmail(const std::string& email, const std::string& password, Completion completion) {
    // Already signed in is checked before the password, so a signed-in caller with an empty
    // password hears only the first warning.
    if (refused(authenticated(), "Velkora (W) - User is already logged in", completion)) return;
    if (refused(password.empty(), "Velkora (W) - Password can't be nil or empty", completion)) return;
    // The dictionary holds only what md5String gives for the password, never the password as
    // typed. The email is sent unchecked.
    foundation::Dictionary details{{"email", Value(email)},
                                   {"password", Value(VelkoraUtils::md5String(password, true))}};
    connectAndAwait(Pending::start(), Value(std::move(details)), 1, 1, false, completion);
}

void VelkoraUser::signUpWithEmail(const std::string& email, const std::string& userName, const std::string& password,
                                  Completion completion) {
    // The same checks as login, in the same order, with a sign-up warning.
    if (refused(authenticated(), "Velkora (W) - User is already signed up", completion)) return;
    if (refused(password.empty(), "Velkora (W) - Password can't be nil or empty", completion)) return;
    foundation::Dictionary details{{"name", Value(userName)},
                                   {"email", Value(email)},
                                   {"password", Value(VelkoraUtils::md5String(password, true))}};
    // This differs from email login only by the name field and connect type 0.
    connectAndAwait(Pending::start(), Value(std::move(details)), 0, 1, false, completion);
}

void VelkoraUser::loginWithFacebook(Completion completion) {
    if (refused(authenticated(), "Velkora (W) - User is already logged in", completion)) return;
    // With no connector, the call answers false with the current user at once, without a warning.
    auto connector = session().fbConnector();
    if (!connector) {
        if (completion) completion(current(), false);
        return;
    }
    auto pending = Pending::start();
    // The connector target holds the request, and the details it reports go down the same connect
    // path as email, with method 2 and the implicit switch set.
    connector->connectWithDelegate(VelkoraConnectorTarget::make(pending, [pending, completion](const Value& details) {
        connectAndAwait(pending, details, 1, 2, true, completion);
    }));
}

void VelkoraUser::loginWithTwitter(Completion completion, const std::shared_ptr<VelkoraView>& view) {
    if (refused(authenticated(), "Velkora (W) - User is already logged in", completion)) return;
    auto connector = session().twitterConnector();
    if (!connector) {
        if (completion) completion(current(), false);
        return;
    }
    auto pending = Pending::start();
    // Without a host view, the connector is anchored to the application's key window.
    ui::View* anchor = view ? view->impl()->view.get() : ui::Application::instance().keyWindow();
    connector->getUserDetailsWithView(anchor,
                                      VelkoraConnectorTarget::make(pending, [pending, completion](const Value& d) {
                                          // Null details leave nothing to connect with. The
                                          // request is finished here because no server callback
                                          // will finish it.
                                          if (d.isNull()) {
                                              pending->finish();
                                              if (completion) completion(current(), false);
                                              return;
                                          }
                                          connectAndAwait(pending, d, 1, 3, true, completion);
                                      }));
}

void VelkoraUser::logout(Completion completion) {
    // The condition is inverted: logout is refused when no one is signed in, and it answers true
    // because the goal already holds.
    if (refused(!authenticated(), "Velkora (W) - User is already logged out", completion, true)) return;
    auto info = session().getUserInfo();
    // Sign-out is told the source of the user info; with no info it gets 0.
    const int32_t origin = info ? info->userInfoSource() : 0;
    auto pending = Pending::start();
    VelkoraUserSignUpHelper::signOut(origin, pending->callback(
                                                 [pending, completion](const Value&) {
                                                     // As in connectAndAwait, the block waits for the
                                                     // user-data word, so current() shows the signed-out
                                                     // state.
                                                     pending->awaitUserData([completion] {
                                                         if (completion) completion(current(), true);
                                                     });
                                                 },
                                                 [completion](const foundation::ErrorPtr&) {
                                                     if (completion) completion(current(), false);
                                                 }));
}

void VelkoraUser::forgotPassword(const std::string& email, Completion completion) {
    // There is no sign-in check, so a reset can be asked for while signed out; the email is passed
    // on unchecked.
    auto pending = Pending::start();
    VelkoraServerApi::forgotPassword(email, pending->callback(
                                                [completion](const Value&) {
                                                    if (completion) completion(current(), true);
                                                },
                                                [completion](const foundation::ErrorPtr&) {
                                                    if (completion) completion(current(), false);
                                                }));
}

void VelkoraUser::changePassword(const std::string& newPassword, Completion completion) {
    if (refused(!authenticated(), "Velkora (W) - User is not logged in", completion)) return;
    if (refused(newPassword.empty(), "Velkora (W) - Password can't be nil or empty", completion)) return;
    auto pending = Pending::start();
    // The new password goes out only in its md5String form, as at sign-up and login.
    VelkoraServerApi::changePassword(VelkoraUtils::md5String(newPassword, true),
                                     pending->callback(
                                         [completion](const Value&) {
                                             if (completion) completion(current(), true);
                                         },
                                         [completion](const foundation::ErrorPtr&) {
                                             if (completion) completion(current(), false);
                                         }));
}

void VelkoraUser::uploadUserImage(const std::vector<std::uint8_t>& pictureBytes, Completion completion) {
    // Empty bytes skip decoding. Bytes that do not decode also end here, and answer null rather
    // than the current user.
    auto image = pictureBytes.empty() ? nullptr : ui::Image::fromData(pictureBytes);
    if (!image) {
        Log::line("Velkora (W) - The picture to upload is not a picture");
        if (completion) completion(nullptr, false);
        return;
    }
    auto pending = Pending::start();
    VelkoraServerApi::uploadUserImage(pending->callback(
                                          [completion](const Value& url) {
                                              auto user = session().velkoraUser();
                                              auto text = url.toText();
                                              // The returned URL goes into the session's record
                                              // only when it is non-empty text; either way the
                                              // upload counts as a success.
                                              if (user && text && !text->empty()) user->setUserPhotoUrl(text);
                                              if (completion) completion(current(), true);
                                          },
                                          [completion](const foundation::ErrorPtr&) {
                                              if (completion) completion(current(), false);
                                          }),
                                      VelkoraUtils::scaleAndCropImage(image, 200));
}

void VelkoraUser::save(Completion completion) {
    // What is sent is the session's current user record; with none, the call answers null and
    // false without a request.
    auto user = session().velkoraUser();
    if (!user) {
        if (completion) completion(nullptr, false);
        return;
    }
    auto pending = Pending::start();
    VelkoraServerApi::setUserData(user, pending->callback(
                                            [completion](const Value&) {
                                                if (completion) completion(current(), true);
                                            },
                                            [completion](const foundation::ErrorPtr&) {
                                                if (completion) completion(current(), false);
                                            }));
}

// ---- VelkoraUser: properties

std::optional<std::string> VelkoraUser::userId() const {
    // The properties below read through to the wrapped record on each call; the wrapper caches
    // nothing.
    return impl_->user->userId();
}
std::int64_t VelkoraUser::facebookId() const {
    return impl_->user->facebookId();
}
std::int64_t VelkoraUser::twitterId() const {
    return impl_->user->twitterId();
}

std::optional<VelkoraGeoLocation> VelkoraUser::location() const {
    auto location = impl_->user->location();
    // A location is given only when the CoreLocation class can be loaded; otherwise the result is
    // nullopt even when the record has coordinates.
    if (!location || !VelkoraDynamicFrameworkLoader::loadClass("CLLocation", "CoreLocation")) return std::nullopt;
    return VelkoraGeoLocation{location->latitude(), location->longitude()};
}

double VelkoraUser::distanceFromMe() const {
    auto location = impl_->user->location();
    // A record without a location reads as 0, the same value as a distance of zero.
    return location ? location->distance() : 0;
}

int VelkoraUser::numFollowers() const {
    return impl_->user->numFollowers();
}
int VelkoraUser::numFollowing() const {
    return impl_->user->numFollowing();
}
int VelkoraUser::numPosts() const {
    // Posts are read from the record's feed count.
    return impl_->user->numFeeds();
}
bool VelkoraUser::isBlockedByMe() const {
    return impl_->user->isBlockedByCurrentUser();
}
bool VelkoraUser::isReportedByMe() const {
    return impl_->user->isReportedByCurrentUser();
}
bool VelkoraUser::isFollowedByMe() const {
    // Being followed is read from the record's favourite flag.
    return impl_->user->isFavorite();
}
std::string VelkoraUser::firstName() const {
    return VelkoraUserDetailsDisplayer::firstName(impl_->user.get());
}
std::string VelkoraUser::lastName() const {
    return VelkoraUserDetailsDisplayer::lastName(impl_->user.get());
}
std::optional<std::string> VelkoraUser::photoUrl() const {
    return impl_->user->getSizedPhotoUrl(200, 200);
}
std::optional<std::string> VelkoraUser::email() const {
    return impl_->user->email();
}
std::optional<std::string> VelkoraUser::bio() const {
    // The bio lives in the record's first custom string, the same field that setBio writes.
    return impl_->user->customString1();
}

bool VelkoraUser::isCurrent() const {
    auto me = session().velkoraUser();
    // Both ids must be present: a session user without an id matches no wrapper, not even one over
    // its own record.
    return me && me->userId() && me->userId() == impl_->user->userId();
}

bool VelkoraUser::isAuthenticated() const {
    // The signed-in user is judged by the record's identity (a name is not required of an account);
    // another user by what the service shows of them.
    auto me = session().velkoraUser();
    // The current user is matched by id, as in isCurrent, and judged by the session; any other
    // record falls back to its anonymous flag.
    if (me && impl_->user->userId() && me->userId() == impl_->user->userId()) return authenticated();
    return !impl_->user->isAnonymous();
}

namespace {
void warnUnlessCurrent(const VelkoraUser& user) {
    // This only warns: the setter still changes the record.
    if (!user.isCurrent()) Log::line("Velkora (W) - Changes made to a non current user won't be saved");
}
} // namespace

void VelkoraUser::setFirstName(const std::string& firstName) {
    warnUnlessCurrent(*this);
    // A name held whole in the first-name field is split into its two parts.
    impl_->user->setLastName(lastName());
    // For example, a first-name field holding a whole two-part name has its second part stored as
    // the last name first, so only the first part is replaced.
    impl_->user->setFirstName(firstName);
}

void VelkoraUser::setLastName(const std::string& lastName) {
    warnUnlessCurrent(*this);
    // This mirrors setFirstName: the displayed first name is written back before the last name
    // changes, so a whole name held in one field keeps its first part.
    impl_->user->setFirstName(firstName());
    impl_->user->setLastName(lastName);
}

void VelkoraUser::setPhotoUrl(const std::string& url) {
    warnUnlessCurrent(*this);
    impl_->user->setUserPhotoUrl(url);
}

void VelkoraUser::setEmail(const std::string& email) {
    warnUnlessCurrent(*this);
    impl_->user->setEmail(email);
}

void VelkoraUser::setBio(const std::string& bio) {
    warnUnlessCurrent(*this);
    impl_->user->setCustomString1(bio);
}

// ---- VelkoraChatRoom

void VelkoraChatRoom::getChatRoomByTopicId(int topicId, Completion completion) {
    // Negative ids answer null at once; 0 and above go on to the repository and then the server.
    if (topicId < 0) {
        if (completion) completion(nullptr, false);
        return;
    }
    auto& topics = VelkoraChatRoomsTopicsRepository::instance();
    // A topic known from the list holds no comments until a topic screen reads them (the list carries
    // none): such a room is read first, so the host gets its comments whichever way the kit knew it.
    if (auto held = topics.getTopicById(topicId); held && (!held->comments().empty() || held->commentsNumber() <= 0)) {
        if (completion) completion(wrapTopic(held), true);
        return;
    }
    auto pending = Pending::start();
    VelkoraServerApi::getChatRoomsTopic(pending->callback(
                                            [completion](const Value& reply) {
                                                // The topic is read from the reply's "topic" key. A
                                                // reply that is not a dictionary, or has no such
                                                // key, gives null and false.
                                                const Value* t = reply.isDictionary()
                                                                     ? reply.asDictionary()->find("topic")
                                                                     : nullptr;
                                                auto topic = t ? t->asObject<VelkoraChatRoomsTopic>() : nullptr;
                                                auto& repository = VelkoraChatRoomsTopicsRepository::instance();
                                                auto known =
                                                    topic ? repository.getTopicById(topic->topicId()) : nullptr;
                                                // This compares pointers: the kit already holds a
                                                // different object for the same id.
                                                if (known && known != topic) {
                                                    // The page read goes into the topic the kit holds, and
                                                    // the host gets that one.
                                                    repository.updateWithTopic(topic);
                                                    if (completion) completion(wrapTopic(known), true);
                                                    return;
                                                }
                                                if (topic) {
                                                    // The reply's comments come as events; the room shows them.
                                                    for (const auto& c : topic->getLatestTopicEvents())
                                                        topic->addComment(c);
                                                    // A topic is added only when no other object for its
                                                    // id is held.
                                                    VelkoraChatRoomsTopicsRepository::instance().addObjectTopic(topic);
                                                }
                                                if (completion) completion(wrapTopic(topic), topic != nullptr);
                                            },
                                            [completion](const foundation::ErrorPtr&) {
                                                if (completion) completion(nullptr, false);
                                            }),
                                        topicId, true);
}

std::vector<std::shared_ptr<VelkoraChatRoomComment>> VelkoraChatRoom::getComments() const {
    std::vector<std::shared_ptr<VelkoraChatRoomComment>> comments;
    // getComments is passed true, and null entries are dropped before wrapping.
    for (const auto& c : impl_->topic->getComments(true))
        if (c) comments.push_back(wrapComment(c));
    return comments;
}

void VelkoraChatRoom::getPreviousComments(int earliestCommentId, CommentsCompletion completion) {
    auto topic = impl_->topic;
    // Without an id of its own, the host asks for the page before the earliest comment the room holds.
    if (earliestCommentId <= 0 && !topic->comments().empty())
        earliestCommentId = topic->comments().front()->commentId();
    // A new room wrapper is made here and handed to the block, not this object.
    auto room = wrapTopic(topic);
    auto pending = Pending::start();
    VelkoraServerApi::getChatRoomsTopicEarliest(pending->callback(
                                                    [room, topic, completion](const Value& reply) {
                                                        std::vector<std::shared_ptr<VelkoraChatRoomComment>> comments;
                                                        if (auto* list = reply.asArray())
                                                            for (const auto& v : *list)
                                                                if (auto c = v.asObject<VelkoraChatRoomsComment>()) {
                                                                    // Each comment read is also added to the topic, so a
                                                                    // later getComments includes it; entries that are
                                                                    // not comments are skipped.
                                                                    topic->addComment(c);
                                                                    comments.push_back(wrapComment(c));
                                                                }
                                                        if (completion) completion(room, std::move(comments), true);
                                                    },
                                                    [room, completion](const foundation::ErrorPtr&) {
                                                        // On failure the block still gets the room, with an
                                                        // empty list and false.
                                                        if (completion) completion(room, {}, false);
                                                    }),
                                                topic->topicId(), earliestCommentId);
}

int VelkoraChatRoom::topicId() const {
    return impl_->topic->topicId();
}
int VelkoraChatRoom::commentsNumber() const {
    return impl_->topic->commentsNumber();
}
int VelkoraChatRoom::likesNumber() const {
    return impl_->topic->likesNumber();
}
double VelkoraChatRoom::dateTime() const {
    // A missing time reads as 0.
    return impl_->topic->dateTime().value_or(0);
}
bool VelkoraChatRoom::isRemoved() const {
    return impl_->topic->isRemoved();
}
bool VelkoraChatRoom::isAdhoc() const {
    // The ad hoc flag is read from the record's isObject.
    return impl_->topic->isObject();
}
bool VelkoraChatRoom::hasPhoto() const {
    return impl_->topic->hasPhoto();
}
std::shared_ptr<VelkoraUser> VelkoraChatRoom::user() const {
    return host::wrapUser(impl_->topic->user());
}
std::optional<std::string> VelkoraChatRoom::title() const {
    return impl_->topic->title();
}
void VelkoraChatRoom::setTitle(const std::string& title) {
    impl_->topic->setTitle(title);
}
std::optional<std::string> VelkoraChatRoom::text() const {
    return impl_->topic->text();
}
void VelkoraChatRoom::setText(const std::string& text) {
    impl_->topic->setText(text);
}
std::optional<std::string> VelkoraChatRoom::photoUrl() const {
    return impl_->topic->photoUrl();
}
void VelkoraChatRoom::setPhotoUrl(const std::string& url) {
    impl_->topic->setPhotoUrl(url);
}

int VelkoraChatRoomComment::commentId() const {
    // The comment's properties read through to its record, like the room's.
    return impl_->comment->commentId();
}
int VelkoraChatRoomComment::topicId() const {
    return impl_->comment->topicId();
}
int VelkoraChatRoomComment::likesNumber() const {
    return impl_->comment->likesNumber();
}
double VelkoraChatRoomComment::dateTime() const {
    return impl_->comment->dateTime().value_or(0);
}
std::optional<std::string> VelkoraChatRoomComment::text() const {
    return impl_->comment->text();
}
std::shared_ptr<VelkoraUser> VelkoraChatRoomComment::user() const {
    return host::wrapUser(impl_->comment->user());
}

// ---- single values

namespace {
VelkoraChatRoomsTopicPtr heldTopic(int topicId) {
    // These look only in what the repositories hold; no request is made for an unknown id.
    return VelkoraChatRoomsTopicsRepository::instance().getTopicById(topicId);
}
VelkoraQuizPtr heldQuiz(int quizId) {
    return VelkoraQuizzesRepository::instance().getQuizById(quizId);
}
} // namespace

int VKChatRoomTopic::getCommentsNumber(int topicId) {
    auto t = heldTopic(topicId);
    // -1 marks an id the repository does not hold, so it stays distinct from a room with 0
    // comments.
    return t ? t->commentsNumber() : -1;
}
int VKChatRoomTopic::getLikesNumber(int topicId) {
    auto t = heldTopic(topicId);
    return t ? t->likesNumber() : -1;
}
std::optional<std::string> VKChatRoomTopic::getTitle(int topicId) {
    auto t = heldTopic(topicId);
    return t ? t->title() : std::nullopt;
}
std::optional<std::string> VKChatRoomTopic::getText(int topicId) {
    auto t = heldTopic(topicId);
    return t ? t->text() : std::nullopt;
}
std::optional<std::string> VKChatRoomTopic::getPhotoUrl(int topicId) {
    auto t = heldTopic(topicId);
    return t ? t->photoUrl() : std::nullopt;
}
std::optional<std::string> VKChatRoomTopic::getUser(int topicId) {
    auto t = heldTopic(topicId);
    // This gives the owner's id, not a user object; it is null when the topic or its user is
    // missing.
    return t && t->user() ? t->user()->userId() : std::nullopt;
}

bool VKQuiz::isLockedForUser(int quizId) {
    auto q = heldQuiz(quizId);
    // An unknown quiz reads as not locked.
    return q && q->isLocked();
}
std::optional<std::string> VKQuiz::getName(int quizId) {
    auto q = heldQuiz(quizId);
    return q ? q->name() : std::nullopt;
}
std::optional<std::string> VKQuiz::getDescription(int quizId) {
    auto q = heldQuiz(quizId);
    return q ? q->description() : std::nullopt;
}

// ---- messages and features

std::shared_ptr<VelkoraUser> VelkoraMessage::sender() const {
    // A missing sender gives a null user, through wrapUser.
    return host::wrapUser(impl_->message->sender());
}
std::shared_ptr<VelkoraUser> VelkoraMessage::otherUser() const {
    // The same null rule holds for the other user.
    return host::wrapUser(impl_->message->otherUser());
}
std::optional<std::string> VelkoraMessage::message() const {
    return impl_->message->message();
}
std::optional<std::string> VelkoraMessage::contentType() const {
    return impl_->message->contentType();
}
std::optional<double> VelkoraMessage::time() const {
    return impl_->message->time();
}

std::string velkoraFeatureName(std::int32_t featureId) {
    // Negative ids give an empty name before the cast to unsigned, which would turn them into
    // large ids. Unknown ids also give an empty name, through value_or.
    if (featureId < 0) return {};
    return VelkoraFeatureRegistry::featureNameById(static_cast<std::uint32_t>(featureId)).value_or("");
}

std::int32_t velkoraFeatureId(const std::string& name) {
    // The registry's answer for an unknown name is passed back as it is.
    return VelkoraFeatureRegistry::featureIdByName(name);
}

} // namespace velkora
