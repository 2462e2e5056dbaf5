// The host session walk: a seeded user writes to ours, the poll delivers the message, we answer it with
// the kit's own command and the chat list shows the conversation.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "platform/foundation/RunLoop.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraServerEndpoint.h"
#include "server/utils/RequestText.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"

using namespace velkora::foundation;

namespace {

using velkora::demo::Demo;

// The seeded user who writes to the demo's user: another client of the service, speaking its protocol
// with a bare fetcher.
struct SeededWriter : velkora::VelkoraUrlFetcherDelegate {
    // The demo is held by reference, so it must outlive this writer; the step keeps the writer in
    // a shared_ptr only for its own run.
    explicit SeededWriter(const Demo& d) : demo(d) {}
    const Demo& demo;
    // done ends the step's wait on the send and failed makes the step return false; an error sets
    // both, so a failure also ends the wait.
    bool done = false, failed = false;
    void urlGotError(velkora::VelkoraUrlFetcher&, const ErrorPtr& e) override {
        demo.say("the seeded user could not write: " + e->description());
        done = failed = true;
    }
    // The reply body is not read: any finished fetch counts as the seeded user's message having
    // been written.
    void urlDidFinishWithString(velkora::VelkoraUrlFetcher&, const std::optional<std::string>&) override {
        demo.say("the seeded user Mira wrote to our user");
        done = true;
    }
};

// Our user writes back through the kit's own command, then the chat list shows the conversation.
bool answerAndListChats(Demo& demo) {
    using namespace velkora;
    RunLoop& loop = demo.loop();
    // One owner object for both requests below; it stays alive until this function returns.
    auto host = std::make_shared<int>(0); // the caller the answers go to
    bool sent = false, listed = false, failed = false;
    // Shared by both requests: since failed stays set, a refused send also makes the chat-list
    // wait below end at once.
    auto fail = [&](const ErrorPtr& e) {
        demo.say("the service refused: " + (e ? e->domain : std::string("?")));
        failed = true;
    };
    VelkoraServerApi::sendMessage(std::string("Thanks, Mira! Glad to be here."), demo.appId(), std::string("u-mira"),
                                  "text/plain",
                                  VelkoraCallback::make(
                                      host,
                                      [&](const Value&) {
                                          demo.say("we wrote back to Mira");
                                          sent = true;
                                      },
                                      fail));
    // Waits up to 10 seconds; the chats are listed even when the send failed or timed out, but the
    // function then returns false.
    loop.runUntil([&] { return sent || failed; }, 10);
    VelkoraServerApi::getChats(VelkoraCallback::make(
        host,
        [&](const Value& answer) {
            // An answer that is not an array lists nothing yet still counts as listed.
            if (const auto* chats = answer.asArray())
                for (const Value& c : *chats) {
                    auto chat = c.asObject<VelkoraChat>();
                    // Entries that are not chats, or chats without a user, are skipped.
                    if (!chat || !chat->user()) continue;
                    const auto& latest = chat->messages();
                    // The name falls back to the user id and then to "?"; the front of messages()
                    // is printed as the latest one.
                    demo.say("chat with " + chat->user()->firstName().value_or(chat->user()->userId().value_or("?")) +
                             ": " + std::to_string(chat->numMessages()) + " messages, the latest \"" +
                             (latest.empty() ? std::string() : latest.front()->message().value_or("")) + "\"");
                }
            listed = true;
        },
        fail));
    loop.runUntil([&] { return listed || failed; }, 10);
    // failed is not read here: a refusal already leaves sent or listed false.
    return sent && listed;
}

} // namespace

VELKORA_DEMO_STEP(hostSession, 100, DemoStep::NeedsService) {
    using namespace velkora;
    if (!demo.ensureSession()) return false;
    RunLoop& loop = demo.loop();
    auto& agent = VelkoraServerClientAgent::instance();
    // Empty when the agent has no user id; the request below then carries an empty userId.
    std::string me = agent.userId().value_or("");

    bool delivered = false;
    auto inbox = std::make_shared<VelkoraMessagesDelegate>();
    // Runs for each poll answer: an absent list is reported as no new messages, and each message
    // delivered is announced and sets delivered.
    inbox->gotMessages = [&](const std::optional<std::vector<VelkoraMessagePtr>>& messages) {
        if (!messages) {
            demo.say("poll: no new messages");
            return;
        }
        for (const auto& m : *messages) {
            std::string from =
                m->sender() ? m->sender()->firstName().value_or(m->sender()->userId().value_or("?")) : "?";
            demo.say("poll delivered a message from " + from + ": \"" +
                     m->message().value_or("") + "\"");
            delivered = true;
        }
    };
    VelkoraServerApi::setMessagesDelegate(inbox); // polls at once
    // Waits up to 10 seconds for the agent's running requests, the first poll among them, to drain
    // before the seeded user writes.
    loop.runUntil([&] { return agent.workingProtocolsWrappers().empty(); }, 10);

    auto writer = std::make_shared<SeededWriter>(demo);
    auto fetcher = VelkoraUrlFetcher::create(writer);
    // Writes as the seeded user straight to the service endpoint, outside the kit: sender and
    // recipient share the demo's app id, the recipient is our own user id and the text is escaped.
    fetcher->getUrl(tagRequestText(
        VelkoraServerEndpoint::url() + "?command=sendMessage&clientType=1&build=2.5.7&appId=" + demo.appId() +
        "&userId=" + me + "&senderAppId=" + demo.appId() +
        "&senderUserId=u-mira&message=" + escapeRequestValue("Welcome to Velkora!") + "&contentType=text/plain"));
    // A timeout sets no failure, so a fetcher silent for 10 seconds still lets the step go on to
    // poll.
    loop.runUntil([&] { return writer->done; }, 10);
    if (writer->failed) return false;
    // Asks for a poll now instead of waiting for the next scheduled one, so the message can arrive
    // within the 20-second wait.
    VelkoraServerApi::updateNow();
    loop.runUntil([&] { return delivered; }, 20);
    // The interval the agent will wait before polling again.
    demo.say(std::string("next poll in ") + std::to_string(agent.lastUpdateTimeout()) + " s");
    bool answered = answerAndListChats(demo);
    // The delegate lives on this stack: the poll must not reach it after the step.
    VelkoraServerApi::setMessagesDelegate({});
    if (delivered && answered)
        demo.say("session: user created, poll ran, message delivered, answered and seen in the chats");
    return delivered && answered;
}
