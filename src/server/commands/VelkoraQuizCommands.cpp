// Quizzes, coins and leaderboards.
#include <algorithm>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/services/Product.h"
#include "server/VelkoraServerApi.h"
#include "server/commands/VelkoraCommandGroups.h"
#include "server/commands/VelkoraRequestParts.h"
#include "server/commands/VelkoraStoreCommandParts.h"
#include "server/utils/RequestText.h"

namespace velkora {

using foundation::Value;
using namespace request;

namespace {

// Free texts go out escaped: a level, a report or a suggestion holding "&" or "=" must not spill into
// the parameters after it.

void readSetScore(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    // The delegate receives the stored score's id from the reply's "id" field, or 0 when that
    // field is absent or not an int32. scoreWasSet then decides whether this id replaces the one
    // that later updates are sent against.
    d.scoreWasSet(w, reply["id"].int32Or(0));
}

// Both lists come from the same reply: the "topScores" array first and the "userArea" array
// second. Each is parsed by parseScorePositionArray and handed to the delegate in that order.
void readGetScores(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.gotScores(w, parseScorePositionArray(reply, "topScores"), parseScorePositionArray(reply, "userArea"));
}

void readGetQuizzes(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    // A reply without a "quizzes" array yields an empty list rather than a failure. Any entry that
    // parseQuiz rejects is dropped, so a reply with three entries, one of which fails to parse,
    // hands two quizzes to the delegate.
    std::vector<VelkoraQuizPtr> quizzes;
    if (const foundation::Array* list = reply["quizzes"].asArray())
        for (const Value& e : *list)
            if (auto quiz = parseQuiz(e)) quizzes.push_back(std::move(quiz));
    // The unlock-all price falls back to 0 when the reply omits it or holds it as something other
    // than an int32.
    d.gotQuizzes(w, quizzes, reply["unlockAllQuizzesCoins"].int32Or(0));
}

// Unlike the list reader, a single quiz that does not parse is not silently skipped. It takes the
// commands::replyLacks path instead of reaching gotQuiz.
void readGetQuiz(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    if (auto quiz = parseQuiz(reply["quiz"]))
        d.gotQuiz(w, quiz);
    else
        commands::replyLacks(w, d);
}

// productId stays empty unless the reply holds it as a string. success and retry both default to
// false, so a bare reply reads as a failure that should not be retried.
void readUpdateQuizProduct(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    std::optional<std::string> productId;
    if (const std::string* text = reply["productId"].asString()) productId = *text;
    d.quizProductUpdated(w, reply["success"].boolOr(false), reply["retry"].boolOr(false), productId);
}

// The reply body is ignored; reaching this reader is all the delegate is told.
void readSuggestQuizQuestion(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.quizQuestionSent(w);
}

// reportQuiz has no reader: its reply ends with the envelope.
const commands::Branch kQuizBranches[] = {
    {VelkoraCommand::SetScore, readSetScore},
    {VelkoraCommand::GetScores, readGetScores},
    {VelkoraCommand::GetQuizzes, readGetQuizzes},
    {VelkoraCommand::GetQuiz, readGetQuiz},
    {VelkoraCommand::UpdateQuizProduct, readUpdateQuizProduct},
    {VelkoraCommand::SuggestQuizQuestion, readSuggestQuizQuestion},
};

using R = const VelkoraClientPendingRequest&;
using A = VelkoraServerClientAgent&;
// Replays go through sendNewScore rather than setScore. A replayed new score therefore keeps
// lastSetScoreId_ and any held update instead of resetting them, while still raising
// scoreInFlight_ and recording its wrapper.
void replaySetScore(A a, R r) { a.sendNewScore(r.level, r.score); }
// The replayed update goes through updateScore again, so it is held once more if a new score is in
// flight when the replay runs.
void replayUpdateScore(A a, R r) { a.updateScore(r.level, r.score); }
void replayGetScores(A a, R r) { a.getScores(r.delegate, r.level, r.intervalType); }
void replayGetQuizzes(A a, R r) { a.getQuizzes(r.delegate); }
void replayGetQuiz(A a, R r) { a.getQuiz(r.delegate, r.quizId); }
void replayReportQuiz(A a, R r) { a.reportQuiz(r.quizId, r.message); }
// Each replay reads back exactly the fields its agent method stored: lives travel in quizLives and
// hints in quizHints. A field renamed on one side must be renamed on the other, or the replay
// sends a default.
void replayUsedLives(A a, R r) { a.updateQuizUsedLives(r.delegate, r.coins, r.quizLives, r.quizId, r.questionId); }
void replayUsedHints(A a, R r) { a.updateQuizUsedHints(r.delegate, r.coins, r.quizHints, r.quizId, r.questionId); }
void replayUsedQuiz(A a, R r) { a.updateQuizUsedQuiz(r.delegate, r.coins, r.quizId); }
void replayUsedAllQuizzes(A a, R r) { a.updateQuizUsedAllQuizzes(r.delegate, r.coins); }
// The product and receipt kept in the pending request are passed to a fresh send, so a replayed
// purchase carries the same price, currency, product id and receipt.
void replayBoughtCoins(A a, R r) {
    a.updateQuizBoughtCoins(r.delegate, r.coins, r.quizId, r.questionId, r.product, r.paymentReceipt);
}
// All five suggestion texts come back from the pending request, so the replay sends the same
// suggestion the caller first made.
void replaySuggestQuizQuestion(A a, R r) {
    a.suggestQuizQuestion(r.delegate, r.quizId, r.question, r.correctAnswer, r.wrongAnswer1, r.wrongAnswer2,
                          r.wrongAnswer3);
}

}  // namespace

// The span views the static array, so it stays valid for the whole run and is never empty.
std::span<const commands::Branch> commands::quizBranches() { return kQuizBranches; }

// Each of the twelve pending types that this file's agent methods queue gets an entry. SetScore
// and UpdateScore are kept apart because they replay through different agent paths with different
// held-update handling.
void commands::addQuizReplays(Replays& table) {
    namespace T = VelkoraPendingType;
    table[T::kSetScore] = replaySetScore;
    table[T::kUpdateScore] = replayUpdateScore;
    table[T::kGetScores] = replayGetScores;
    table[T::kGetQuizzes] = replayGetQuizzes;
    table[T::kGetQuiz] = replayGetQuiz;
    table[T::kReportQuiz] = replayReportQuiz;
    table[T::kUpdateQuizUsedLives] = replayUsedLives;
    table[T::kUpdateQuizUsedHints] = replayUsedHints;
    table[T::kUpdateQuizUsedQuiz] = replayUsedQuiz;
    table[T::kUpdateQuizUsedAllQuizzes] = replayUsedAllQuizzes;
    table[T::kUpdateQuizBoughtCoins] = replayBoughtCoins;
    table[T::kSuggestQuizQuestion] = replaySuggestQuizQuestion;
}

// ---- requests ----

bool VelkoraProtocolWrapper::setScore(const OptString& appId, const OptString& userId, const OptString& level,
                                      int64_t score, int32_t updatedScoreId) {
    // Both ids must be present and non-empty. Otherwise the line is logged and false tells the
    // agent nothing was sent, which also keeps the wrapper out of newScoreWrappers_.
    if (idsMissing(appId, userId, "Velkora - setScore: AppId or UserId not set")) return false;
    // The level is escaped as free text, while the ids go in as they are and the score goes in as
    // its decimal number.
    std::string text = bareHead("setScore") + "&appId=" + *appId + "&userId=" + *userId + "&level=" + escaped(level) +
                       "&score=" + num(score) + clientTail();
    // A negative id marks a new score, so no scoreId is sent. An update passes lastSetScoreId_: 42
    // appends "&scoreId=42" after the client tail, and 0, the value setScore resets to, is still
    // sent because only negatives are left out.
    if (updatedScoreId >= 0) text += "&scoreId=" + num(updatedScoreId);
    send(VelkoraCommand::SetScore, text);
    return true;
}

bool VelkoraProtocolWrapper::getScores(const OptString& appId, const OptString& userId, const OptString& level,
                                       int32_t intervalType) {
    // intervalType goes out as its decimal number; its range is not checked here.
    if (idsMissing(appId, userId, "Velkora - getScores: AppId or UserId not set")) return false;
    send(VelkoraCommand::GetScores, bareHead("getScores") + "&appId=" + *appId + "&userId=" + *userId +
                                        "&level=" + escaped(level) + "&intervalType=" + num(intervalType) +
                                        clientTail());
    return true;
}

bool VelkoraProtocolWrapper::getQuizzes(const OptString& appId, const OptString& userId) {
    if (idsMissing(appId, userId, "Velkora - getQuizzes: AppId or UserId not set")) return false;
    send(VelkoraCommand::GetQuizzes, bareHead("getQuizzes") + "&appId=" + *appId + "&userId=" + *userId + clientTail());
    return true;
}

bool VelkoraProtocolWrapper::getQuiz(const OptString& appId, const OptString& userId, int32_t quizId) {
    if (idsMissing(appId, userId, "Velkora - getQuiz: AppId or UserId not set")) return false;
    // quizId is sent as given, including negative values.
    send(VelkoraCommand::GetQuiz, bareHead("getQuiz") + "&appId=" + *appId + "&userId=" + *userId +
                                      "&quizId=" + num(quizId) + clientTail());
    return true;
}

bool VelkoraProtocolWrapper::reportQuiz(const OptString& appId, const OptString& userId, int32_t quizId,
                                        const OptString& report) {
    if (idsMissing(appId, userId, "Velkora - reportQuiz: AppId or UserId not set")) return false;
    // Only the report text is escaped; an absent report goes out as an empty value, not left out.
    send(VelkoraCommand::ReportQuiz, bareHead("reportQuiz") + "&appId=" + *appId + "&userId=" + *userId +
                                         "&quizId=" + num(quizId) + "&report=" + escaped(report) + clientTail());
    return true;
}

bool VelkoraProtocolWrapper::updateQuizBoughtCoins(const OptString& appId, const OptString& userId, int32_t coins,
                                                   int32_t quizId, int32_t questionId,
                                                   const std::shared_ptr<services::Product>& product,
                                                   const OptString& paymentReceipt) {
    if (idsMissing(appId, userId, "Velkora - updateQuizBoughtCoins: AppId or UserId not set")) return false;
    // Unlike the other quiz requests, this one is posted as a form. The body starts with command=
    // itself because sendForm posts it to the endpoint, and the client tail sits before the coins
    // rather than at the end.
    std::string body = "command=updateQuizProduct&appId=" + *appId + "&userId=" + *userId + clientTail() +
                       "&coins=" + num(coins);
    // A negative quizId or questionId leaves that parameter out, so a purchase tied to no quiz or
    // question sends only the coins and purchase details.
    if (quizId >= 0) body += "&quizId=" + num(quizId);
    if (questionId >= 0) body += "&questionId=" + num(questionId);
    // purchaseParameters comes last; it adds nothing for a null product with no receipt.
    sendForm(VelkoraCommand::UpdateQuizProduct, body + purchaseParameters(product, paymentReceipt));
    return true;
}

namespace {
// The head of the coins-spent forms: the coins go out negated.
std::string spentHead(const std::string& appId, const std::string& userId, int32_t coins) {
    // The negation happens in 64 bits, so even the smallest int32 negates without overflow.
    // Spending 30 coins sends "-30" through the value escaper.
    return bareHead("updateQuizProduct") + "&appId=" + appId + "&userId=" + userId + clientTail() +
           "&coins=" + escapeRequestValue(num(-int64_t(coins)));
}
}  // namespace

bool VelkoraProtocolWrapper::updateQuizUsedLives(const OptString& appId, const OptString& userId, int32_t coins,
                                                 int32_t lives, int32_t quizId, int32_t questionId) {
    if (idsMissing(appId, userId, "Velkora - updateQuizUsedLives: AppId or UserId not set")) return false;
    // The lives-used form always carries quizId and questionId, even negative ones, unlike the
    // bought-coins form. All four spent forms share the UpdateQuizProduct command, so their
    // replies are read by readUpdateQuizProduct.
    send(VelkoraCommand::UpdateQuizProduct, spentHead(*appId, *userId, coins) + "&lives=" + num(lives) +
                                                "&quizId=" + num(quizId) + "&questionId=" + num(questionId));
    return true;
}

bool VelkoraProtocolWrapper::updateQuizUsedHints(const OptString& appId, const OptString& userId, int32_t coins,
                                                 int32_t hints, int32_t quizId, int32_t questionId) {
    if (idsMissing(appId, userId, "Velkora - updateQuizUsedHints: AppId or UserId not set")) return false;
    // This matches the lives form except that the count goes out as hints.
    send(VelkoraCommand::UpdateQuizProduct, spentHead(*appId, *userId, coins) + "&hints=" + num(hints) +
                                                "&quizId=" + num(quizId) + "&questionId=" + num(questionId));
    return true;
}

bool VelkoraProtocolWrapper::updateQuizUsedQuiz(const OptString& appId, const OptString& userId, int32_t coins,
                                                int32_t quizId) {
    if (idsMissing(appId, userId, "Velkora - updateQuizUsedQuiz: AppId or UserId not set")) return false;
    // The quiz being unlocked goes out as unlockQuizId, with no questionId.
    send(VelkoraCommand::UpdateQuizProduct, spentHead(*appId, *userId, coins) + "&unlockQuizId=" + num(quizId));
    return true;
}

bool VelkoraProtocolWrapper::updateQuizUsedAllQuizzes(const OptString& appId, const OptString& userId, int32_t coins) {
    if (idsMissing(appId, userId, "Velkora - updateQuizUsedAllQuizzes: AppId or UserId not set")) return false;
    // The unlock-all flag is a fixed 1; the spent coins in the head are the only variable part.
    send(VelkoraCommand::UpdateQuizProduct, spentHead(*appId, *userId, coins) + "&unlockAllQuizzes=1");
    return true;
}

bool VelkoraProtocolWrapper::suggestQuizQuestion(const OptString& appId, const OptString& userId, int32_t quizId,
                                                 const OptString& question, const OptString& correctAnswer,
                                                 const OptString& firstWrongAnswer, const OptString& secondWrongAnswer,
                                                 const OptString& thirdWrongAnswer) {
    if (idsMissing(appId, userId, "Velkora - suggestQuizQuestion: AppId or UserId not set")) return false;
    // Every free text is escaped. An absent question or answer goes out as an empty value rather
    // than being left out.
    send(VelkoraCommand::SuggestQuizQuestion,
         bareHead("suggestQuizQuestion") + "&appId=" + *appId + "&userId=" + *userId + "&quizId=" + num(quizId) +
             "&question=" + escaped(question) + "&correct=" + escaped(correctAnswer) +
             "&wrong1=" + escaped(firstWrongAnswer) + "&wrong2=" + escaped(secondWrongAnswer) +
             "&wrong3=" + escaped(thirdWrongAnswer) + clientTail());
    return true;
}

// ---- agent ----

void VelkoraServerClientAgent::setScore(const OptString& level, int64_t score) {
    // A fresh score starts a new record: the id that updates are sent against goes back to 0, and
    // any update held for the previous score is dropped.
    lastSetScoreId_ = 0;
    heldScoreUpdate_.reset();
    sendNewScore(level, score);
}

void VelkoraServerClientAgent::sendNewScore(const OptString& level, int64_t score) {
    // The flag is raised before the send, so an updateScore called right after is held until this
    // score's reply arrives.
    scoreInFlight_ = true;
    sendOrQueue(VelkoraPendingType::kSetScore, {},
                [&](VelkoraClientPendingRequest& r) {
                    r.level = level;
                    r.score = score;
                },
                [&](VelkoraProtocolWrapper& w) {
                    // -1 keeps scoreId out of the request. The wrapper is recorded only after a
                    // successful send, so scoreWasSet and newScoreFailed can tell this reply from
                    // an update's.
                    if (!w.setScore(appId_, userId_, level, score, -1)) return false;
                    // Several new scores can be outstanding at once, each with its own entry. The
                    // in-flight flag clears only when the last of them is answered or fails.
                    newScoreWrappers_.push_back(&w);
                    return true;
                });
}

bool VelkoraServerClientAgent::takeNewScoreWrapper(const VelkoraProtocolWrapper& w) {
    // Removes one matching entry and returns true. It returns false for a wrapper that carried an
    // update or was already taken, so both reply paths ignore such wrappers.
    auto it = std::find(newScoreWrappers_.begin(), newScoreWrappers_.end(), &w);
    if (it == newScoreWrappers_.end()) return false;
    newScoreWrappers_.erase(it);
    return true;
}

void VelkoraServerClientAgent::newScoreFailed(VelkoraProtocolWrapper& w) {
    // An update's failure, or a failure while other new scores are still outstanding, changes
    // nothing here.
    if (!takeNewScoreWrapper(w) || !newScoreWrappers_.empty()) return;
    scoreInFlight_ = false;
    // The score the update grows never arrived: what the game reached goes out as a new score.
    if (auto held = std::exchange(heldScoreUpdate_, std::nullopt)) setScore(held->first, held->second);
}

void VelkoraServerClientAgent::updateScore(const OptString& level, int64_t score) {
    // While a new score is in flight, the update is held, not sent. emplace replaces any earlier
    // held value, so after updates of 10, 20 and 30 only (level, 30) goes out once the score is
    // answered.
    if (scoreInFlight_) {
        heldScoreUpdate_.emplace(level, score);
        return;
    }
    // The update is sent against lastSetScoreId_, which is 0 after setScore and the server's id
    // once a new score has been answered.
    sendOrQueue(VelkoraPendingType::kUpdateScore, {},
                [&](VelkoraClientPendingRequest& r) {
                    r.level = level;
                    r.score = score;
                },
                [&](VelkoraProtocolWrapper& w) { return w.setScore(appId_, userId_, level, score, lastSetScoreId_); });
}

void VelkoraServerClientAgent::getScores(VelkoraCallback caller, const OptString& level, int32_t intervalType) {
    // The first lambda stores what replayGetScores reads back (level and intervalType). The second
    // sends through a wrapper and returns the wrapper's result.
    sendOrQueue(VelkoraPendingType::kGetScores, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.level = level;
                    r.intervalType = intervalType;
                },
                [&](VelkoraProtocolWrapper& w) { return w.getScores(appId_, userId_, level, intervalType); });
}

void VelkoraServerClientAgent::getQuizzes(VelkoraCallback caller) {
    // Nothing beyond the callback needs keeping, so the fill lambda is empty; replayGetQuizzes
    // uses only the delegate.
    sendOrQueue(VelkoraPendingType::kGetQuizzes, std::move(caller),
                [](VelkoraClientPendingRequest&) {},
                [&](VelkoraProtocolWrapper& w) { return w.getQuizzes(appId_, userId_); });
}

void VelkoraServerClientAgent::getQuiz(VelkoraCallback caller, int32_t quizId) {
    sendOrQueue(VelkoraPendingType::kGetQuiz, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.quizId = quizId; },
                [&](VelkoraProtocolWrapper& w) { return w.getQuiz(appId_, userId_, quizId); });
}

void VelkoraServerClientAgent::reportQuiz(int32_t quizId, const OptString& report) {
    // No callback is given. The report text is kept in the pending request's message field, where
    // replayReportQuiz reads it.
    sendOrQueue(VelkoraPendingType::kReportQuiz, {},
                [&](VelkoraClientPendingRequest& r) {
                    r.quizId = quizId;
                    r.message = report;
                },
                [&](VelkoraProtocolWrapper& w) { return w.reportQuiz(appId_, userId_, quizId, report); });
}

void VelkoraServerClientAgent::updateQuizBoughtCoins(VelkoraCallback caller, int32_t coins, int32_t quizId,
                                                     int32_t questionId, std::shared_ptr<services::Product> product,
                                                     const OptString& paymentReceipt) {
    // Coins, ids, product and receipt are all kept with the pending request, so replayBoughtCoins
    // can resend the same purchase.
    sendOrQueue(VelkoraPendingType::kUpdateQuizBoughtCoins, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.quizId = quizId;
                    r.questionId = questionId;
                    r.coins = coins;
                    r.product = std::move(product);
                    r.paymentReceipt = paymentReceipt;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.updateQuizBoughtCoins(appId_, userId_, coins, quizId, questionId, product, paymentReceipt);
                });
}

void VelkoraServerClientAgent::updateQuizUsedLives(VelkoraCallback caller, int32_t coins, int32_t lives,
                                                   int32_t quizId, int32_t questionId) {
    // Lives are stored as quizLives, the field replayUsedLives reads.
    sendOrQueue(VelkoraPendingType::kUpdateQuizUsedLives, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.quizId = quizId;
                    r.questionId = questionId;
                    r.quizLives = lives;
                    r.coins = coins;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.updateQuizUsedLives(appId_, userId_, coins, lives, quizId, questionId);
                });
}

void VelkoraServerClientAgent::updateQuizUsedHints(VelkoraCallback caller, int32_t coins, int32_t hints,
                                                   int32_t quizId, int32_t questionId) {
    // Hints are stored as quizHints, the field replayUsedHints reads.
    sendOrQueue(VelkoraPendingType::kUpdateQuizUsedHints, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.quizId = quizId;
                    r.questionId = questionId;
                    r.quizHints = hints;
                    r.coins = coins;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.updateQuizUsedHints(appId_, userId_, coins, hints, quizId, questionId);
                });
}

void VelkoraServerClientAgent::updateQuizUsedQuiz(VelkoraCallback caller, int32_t coins, int32_t quizId) {
    sendOrQueue(VelkoraPendingType::kUpdateQuizUsedQuiz, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.quizId = quizId;
                    r.coins = coins;
                },
                [&](VelkoraProtocolWrapper& w) { return w.updateQuizUsedQuiz(appId_, userId_, coins, quizId); });
}

void VelkoraServerClientAgent::updateQuizUsedAllQuizzes(VelkoraCallback caller, int32_t coins) {
    // Only the coins are stored; replayUsedAllQuizzes needs nothing else.
    sendOrQueue(VelkoraPendingType::kUpdateQuizUsedAllQuizzes, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.coins = coins; },
                [&](VelkoraProtocolWrapper& w) { return w.updateQuizUsedAllQuizzes(appId_, userId_, coins); });
}

void VelkoraServerClientAgent::suggestQuizQuestion(VelkoraCallback caller, int32_t quizId, const OptString& question,
                                                   const OptString& correctAnswer, const OptString& firstWrongAnswer,
                                                   const OptString& secondWrongAnswer,
                                                   const OptString& thirdWrongAnswer) {
    // All five texts are kept as given, absent ones included, so a replay sends the same
    // suggestion.
    sendOrQueue(VelkoraPendingType::kSuggestQuizQuestion, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.quizId = quizId;
                    r.question = question;
                    r.correctAnswer = correctAnswer;
                    r.wrongAnswer1 = firstWrongAnswer;
                    r.wrongAnswer2 = secondWrongAnswer;
                    r.wrongAnswer3 = thirdWrongAnswer;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.suggestQuizQuestion(appId_, userId_, quizId, question, correctAnswer, firstWrongAnswer,
                                                 secondWrongAnswer, thirdWrongAnswer);
                });
}

// A reply for a new score always sets the id. An update's reply sets it only while no new score is
// in flight, so an old update answering late cannot overwrite the 0 or a fresh id.
void VelkoraServerClientAgent::scoreWasSet(VelkoraProtocolWrapper& w, int32_t scoreId) {
    const bool newScore = takeNewScoreWrapper(w);
    // An update's late reply never takes the place of a newer score's id.
    if (newScore || !scoreInFlight_) lastSetScoreId_ = scoreId;
    // The wrapper leaves the working set before any held update can start another request.
    removeWorkingProtocolWrapper(w);
    // Only the reply to the last outstanding new score releases the held update. An update's
    // reply, or an earlier new score's reply, stops here.
    if (!newScore || !newScoreWrappers_.empty()) return;
    scoreInFlight_ = false;
    // The held update goes through updateScore, which now finds scoreInFlight_ false and sends it
    // against the id just stored. For example, a new score answered with id 7 and a held (level,
    // 30) go out as score=30 with scoreId=7.
    if (auto held = std::exchange(heldScoreUpdate_, std::nullopt)) updateScore(held->first, held->second);
}

void VelkoraServerClientAgent::gotScores(VelkoraProtocolWrapper& w, const std::vector<VelkoraScorePositionPtr>& leaders,
                                         const std::vector<VelkoraScorePositionPtr>& userArea) {
    // The reply's "topScores" list reaches the caller under "leaders", and "userArea" keeps its
    // name.
    performUserSelector(w, Value(foundation::Dictionary{{"leaders", commands::objectsValue(leaders)},
                                                        {"userArea", commands::objectsValue(userArea)}}));
}

void VelkoraServerClientAgent::gotQuizzes(VelkoraProtocolWrapper& w, const std::vector<VelkoraQuizPtr>& quizzes,
                                          int32_t unlockAllQuizzesCoins) {
    // The unlock-all price rides alongside the list in the same dictionary, 0 when the reply
    // lacked it.
    performUserSelector(w, Value(foundation::Dictionary{{"quizzes", commands::objectsValue(quizzes)},
                                                        {"unlockAllQuizzesCoins", Value(unlockAllQuizzesCoins)}}));
}

void VelkoraServerClientAgent::gotQuiz(VelkoraProtocolWrapper& w, const VelkoraQuizPtr& quiz) {
    // The caller gets the quiz object itself, not wrapped in a dictionary.
    performUserSelector(w, Value::object(quiz));
}

void VelkoraServerClientAgent::quizProductUpdated(VelkoraProtocolWrapper& w, bool success, bool shouldRetry,
                                                  const std::optional<std::string>& productId) {
    foundation::Dictionary answer{{"success", Value(success)}, {"shouldRetry", Value(shouldRetry)}};
    // The "productId" key exists only when the reply held one as a string, so callers must check
    // for it.
    if (productId) answer.set("productId", Value(*productId));
    performUserSelector(w, Value(std::move(answer)));
}

// The caller is answered with an empty Value.
void VelkoraServerClientAgent::quizQuestionSent(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }

// ---- facade ----

namespace {
// Every facade call below goes to this one shared agent, so score state and held updates are
// common to all callers.
VelkoraServerClientAgent& quizAgent() { return VelkoraServerClientAgent::instance(); }
}  // namespace

// setScore restarts the score record; updateScore sends against it, or is held while a new score
// is in flight.
void VelkoraServerApi::setScore(const OptString& level, int64_t score) { quizAgent().setScore(level, score); }
void VelkoraServerApi::updateScore(const OptString& level, int64_t score) { quizAgent().updateScore(level, score); }
void VelkoraServerApi::getScores(VelkoraCallback caller, const OptString& level, int32_t intervalType) {
    quizAgent().getScores(std::move(caller), level, intervalType);
}
void VelkoraServerApi::getQuizzes(VelkoraCallback caller) { quizAgent().getQuizzes(std::move(caller)); }
void VelkoraServerApi::getQuiz(VelkoraCallback caller, int32_t quizId) { quizAgent().getQuiz(std::move(caller), quizId); }
void VelkoraServerApi::reportQuiz(int32_t quizId, const OptString& report) { quizAgent().reportQuiz(quizId, report); }
void VelkoraServerApi::updateQuizBoughtCoins(VelkoraCallback caller, int32_t coins, int32_t quizId, int32_t questionId,
                                             std::shared_ptr<services::Product> product,
                                             const OptString& paymentReceipt) {
    quizAgent().updateQuizBoughtCoins(std::move(caller), coins, quizId, questionId, std::move(product), paymentReceipt);
}
void VelkoraServerApi::updateQuizUsedLives(VelkoraCallback caller, int32_t coins, int32_t lives, int32_t quizId,
                                           int32_t questionId) {
    quizAgent().updateQuizUsedLives(std::move(caller), coins, lives, quizId, questionId);
}
void VelkoraServerApi::updateQuizUsedHints(VelkoraCallback caller, int32_t coins, int32_t hints, int32_t quizId,
                                           int32_t questionId) {
    quizAgent().updateQuizUsedHints(std::move(caller), coins, hints, quizId, questionId);
}
void VelkoraServerApi::updateQuizUsedQuiz(VelkoraCallback caller, int32_t coins, int32_t quizId) {
    quizAgent().updateQuizUsedQuiz(std::move(caller), coins, quizId);
}
void VelkoraServerApi::updateQuizUsedAllQuizzes(VelkoraCallback caller, int32_t coins) {
    quizAgent().updateQuizUsedAllQuizzes(std::move(caller), coins);
}
void VelkoraServerApi::suggestQuizQuestion(VelkoraCallback caller, int32_t quizId, const OptString& question,
                                           const OptString& correctAnswer, const OptString& firstWrongAnswer,
                                           const OptString& secondWrongAnswer, const OptString& thirdWrongAnswer) {
    quizAgent().suggestQuizQuestion(std::move(caller), quizId, question, correctAnswer, firstWrongAnswer,
                                secondWrongAnswer, thirdWrongAnswer);
}

}  // namespace velkora
