#include "conversations/VelkoraChatOneDataSource.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Image.h"
#include "platform/ui/UiNotifications.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"

namespace velkora {

namespace {

std::string textOf(const VelkoraMessageInternal& m) {
    return m.message().value_or("");
}

} // namespace

VelkoraChatOneDataSource::VelkoraChatOneDataSource() = default;
VelkoraChatOneDataSource::~VelkoraChatOneDataSource() = default;

std::pair<int64_t, int> VelkoraChatOneDataSource::placeInSecond(const VelkoraMessageInternal& m) const {
    if (m.messageId() != 0) return {m.messageId(), 0};
    if (!placedBefore_.empty())
        if (auto found = placedBefore_.find(&m); found != placedBefore_.end()) return {found->second, -1};
    // Rows not yet numbered by the service are the newest of their second.
    return {INT64_MAX, 0};
}

// Server times have whole seconds: the id keeps one second's messages in the order they were stored.
bool VelkoraChatOneDataSource::earlier(const VelkoraMessagePtr& a, const VelkoraMessagePtr& b) const {
    const double ta = a->time().value_or(0), tb = b->time().value_or(0);
    if (ta != tb) return ta < tb;
    const int32_t ia = a->messageId(), ib = b->messageId();
    if (ia != 0 && ib != 0) return ia < ib;
    return placeInSecond(*a) < placeInSecond(*b);
}

void VelkoraChatOneDataSource::gotChat(const VelkoraChatPtr& chat) {
    chat_ = chat;
    convertChatToDateMessages();
    if (chat_) totalNumberOfMessages_ += static_cast<int32_t>(chat_->messages().size());
}

void VelkoraChatOneDataSource::convertChatToDateMessages() {
    if (!chat_) return;
    useCurrentZone();
    // Oldest first, a day at a time: each message goes to the end of the day it shares with the one
    // before it, the calendar asked only where a day begins.
    const auto& messages = chat_->messages();
    const size_t heldBefore = heldIds_.size();
    heldIds_.reserve(heldBefore + messages.size());
    std::vector<VelkoraMessagePtr>* list = nullptr;
    DaySpan span;
    const auto& agent = VelkoraServerClientAgent::instance();
    // A long chat's messages lie far apart in memory, and reading each one's time waited on the memory
    // more than anything else here: the ones some steps ahead are asked for while this one is read (the
    // time and id, and the share count, which sits just before the message where its maker put it).
    constexpr size_t kReadAhead = 12;
    for (size_t left = messages.size(); left-- > 0;) {
        if (left >= kReadAhead)
            if (const VelkoraMessageInternal* ahead = messages[left - kReadAhead].get()) {
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) - 16, 1);
                __builtin_prefetch(&ahead->time());
                __builtin_prefetch(&ahead->messageId());
            }
        const VelkoraMessagePtr& m = messages[left];
        if (!m) continue;
        if (hasNoRow(*m)) {
            if (m->messageId() != 0) heldIds_.push_back(m->messageId());
            continue;
        }
        const foundation::Date t = deviceTimeOf(*m, agent);
        if (!list || !(t >= span.day.midnight && t < span.next)) {
            span = spanAt(t);
            list = span.day.key.empty() ? nullptr : &listFor(span.day);
            if (!list) continue;
        }
        if (m->messageId() != 0) heldIds_.push_back(m->messageId());
        if (list->empty() || !earlier(m, list->back()))
            list->push_back(m);
        else
            list->insert(std::upper_bound(list->begin(), list->end(), m, inOrder()), m);
    }
    const auto added = heldIds_.begin() + static_cast<std::ptrdiff_t>(heldBefore);
    if (!std::is_sorted(added, heldIds_.end())) std::sort(added, heldIds_.end());
    std::inplace_merge(heldIds_.begin(), added, heldIds_.end());
    heldIds_.erase(std::unique(heldIds_.begin(), heldIds_.end()), heldIds_.end());
}

void VelkoraChatOneDataSource::holdId(int32_t id) {
    auto at = std::lower_bound(heldIds_.begin(), heldIds_.end(), id);
    if (at == heldIds_.end() || *at != id) heldIds_.insert(at, id);
}

bool VelkoraChatOneDataSource::belongs(const VelkoraMessageInternal& m) const {
    if (!chat_ || !chat_->user() || !m.sender()) return false;
    if (sameUser(chat_->user(), m.sender())) return true;
    // The user's own message belongs here only when it went to this chat's user.
    const auto& me = VelkoraServerClientAgent::instance().userId();
    const bool mine =
        (me && m.sender()->userId() == me) || sameUser(VelkoraAgentInternal::instance().velkoraUser(), m.sender());
    return mine && sameUser(chat_->user(), m.otherUser());
}

bool VelkoraChatOneDataSource::holds(const VelkoraMessageInternal& m) const {
    return isHeldRow(m) || numberedCopyOf(m) != nullptr;
}

bool VelkoraChatOneDataSource::isHeldRow(const VelkoraMessageInternal& m) const {
    if (m.messageId() != 0) return std::binary_search(heldIds_.begin(), heldIds_.end(), m.messageId());
    for (const auto& [key, day] : datesToMessages_)
        for (const auto& held : day)
            if (held.get() == &m) return true;
    return false;
}

const VelkoraMessageInternal* VelkoraChatOneDataSource::numberedCopyOf(const VelkoraMessageInternal& m) const {
    // A send confirmed here is kept without an id (the inbox shows it at once); the service's numbered
    // copy of it, held already, stands for it. Each numbered row stands for one such send, the nearest in
    // time.
    if (m.messageId() != 0 || !m.sender() || (chat_ && sameUser(chat_->user(), m.sender()))) return nullptr;
    const VelkoraMessageInternal* best = nullptr;
    double bestGap = kConfirmedCopySlack;
    for (const auto& [key, day] : datesToMessages_)
        for (const auto& held : day) {
            if (held->messageId() == 0 || standsFor_.count(held->messageId())) continue;
            if (!sameUser(held->sender(), m.sender()) || held->contentType() != m.contentType() ||
                textOf(*held) != textOf(m))
                continue;
            const double gap = std::abs(held->time().value_or(0) - m.time().value_or(0));
            if (gap <= bestGap) {
                best = held.get();
                bestGap = gap;
            }
        }
    return best;
}

int VelkoraChatOneDataSource::gotMessages(const std::vector<VelkoraMessagePtr>& messages,
                                          std::vector<VelkoraMessagePtr>* admitted, bool olderPage) {
    int n = 0;
    // The highest id held: a message numbered above it is newer than anything this chat has seen.
    int32_t newestId = heldIds_.empty() ? 0 : heldIds_.back();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const VelkoraMessagePtr& m = *it;
        if (!m || !belongs(*m) || isHeldRow(*m)) continue;
        if (const auto* copy = numberedCopyOf(*m)) {
            standsFor_.insert(copy->messageId());
            continue;
        }
        // The service's copy of a row sent from here: that row takes its id and the time the service
        // stored it at (so it sits among the other user's messages as the service has them). Only a send
        // of about the same time is that row: an older message of the same text (a page of earlier
        // messages, a sticker sent again) is a message of its own.
        if (m->messageId() != 0 && m->sender() && chat_ && !sameUser(chat_->user(), m->sender())) {
            VelkoraMessagePtr copy;
            double bestGap = kConfirmedCopySlack;
            for (const auto& [key, day] : datesToMessages_)
                for (const auto& held : day) {
                    if (held->messageId() != 0 || sendState(held.get()) != VelkoraChatSendState::Sent ||
                        held->contentType() != m->contentType() || textOf(*held) != textOf(*m))
                        continue;
                    const double gap = std::abs(held->time().value_or(0) - m->time().value_or(0));
                    if (gap <= bestGap) {
                        copy = held;
                        bestGap = gap;
                    }
                }
            if (copy) {
                // Filed again even in the same second: its number may place it elsewhere in that second
                // than where it was kept waiting for it.
                const auto before = indexPathOf(copy.get());
                takeOutOfDay(copy.get());
                placedBefore_.erase(copy.get());
                copy->setMessageId(m->messageId());
                holdId(m->messageId());
                if (m->time()) copy->setTime(m->time());
                addMessageToDateMessages(copy);
                if (indexPathOf(copy.get()) != before) rowsMoved_ = true;
                continue;
            }
        }
        if (!olderPage && m->messageId() > newestId) {
            keepSendsBefore(*m);
            newestId = m->messageId();
        }
        if (chat_) chat_->mutableMessages().insert(chat_->mutableMessages().begin(), m);
        ++n;
        addMessageToDateMessages(m);
        if (admitted) admitted->push_back(m);
    }
    totalNumberOfMessages_ += n;
    return n;
}

void VelkoraChatOneDataSource::keepSendsBefore(const VelkoraMessageInternal& newer) {
    // A send confirmed here is stamped with the kit's reckoning of the service's clock, which can run
    // ahead of the service's own stamps (the offset is taken to the second at sign-in, and the device's
    // clock drifts or is set). A message newer than every one the service numbered here came after those
    // sends were confirmed, so it shows after them: a send stamped later than it takes its second, just
    // before it, the sends keeping their own order. The second before it would put them ahead of all
    // stamped within that second: a send stamped a moment earlier, or a message numbered before them.
    if (!newer.time()) return;
    const double second = *newer.time();
    // Days are in order and each day's rows by time, so only the rows at the end stamped no earlier than
    // the new message are looked at: a live message into a long chat reads a row or two, not the chat.
    std::vector<VelkoraMessagePtr> ahead;
    bool reachedEarlier = false;
    for (auto section = sectionLists_.rbegin(); section != sectionLists_.rend() && !reachedEarlier; ++section) {
        const auto& rows = **section;
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            const auto& held = *row;
            if (held->time() && *held->time() < *newer.time()) {
                reachedEarlier = true;
                break;
            }
            // One kept before an earlier message stays there: it was confirmed before that one came.
            if (held->messageId() == 0 && sendState(held.get()) == VelkoraChatSendState::Sent && held->time() &&
                !placedBefore_.count(held.get()))
                ahead.push_back(held);
        }
    }
    // Moved oldest first, as they stood.
    std::reverse(ahead.begin(), ahead.end());
    for (const auto& held : ahead) {
        takeOutOfDay(held.get());
        held->setTime(second);
        placedBefore_[held.get()] = newer.messageId();
        addMessageToDateMessages(held);
    }
    if (!ahead.empty()) rowsMoved_ = true;
}

void VelkoraChatOneDataSource::showAdmitted(ui::TableView& table, int admitted, const VelkoraMessagePtr& newest) {
    // Rows that moved (a day filed again, a sent row taking the service's time) show only by a reload.
    const bool moved = takeRowsMoved();
    const auto at = admitted == 1 && newest && !moved ? indexPathOf(newest.get()) : std::nullopt;
    if (!at || table.numberOfSections() == 0) {
        table.reloadData();
        return;
    }
    // A day of its own is a new section; else one more row of a shown day. The table reloads by itself
    // should the counts not add up.
    if (numberOfRowsInSection(table, at->section) == 1)
        table.insertSections({at->section}, ui::TableViewRowAnimation::None);
    else
        table.insertRowsAtIndexPaths({*at}, ui::TableViewRowAnimation::None);
}

bool VelkoraChatOneDataSource::takeRowsMoved() {
    useCurrentZone();
    return std::exchange(rowsMoved_, false);
}

void VelkoraChatOneDataSource::useCurrentZone() {
    const std::string zone = foundation::DateFormatter::currentTimeZoneIdentifier();
    if (calendar_ && calendar_->timeZoneIdentifier() == zone) return;
    const bool refile = calendar_ && !sectionKeys_.empty();
    calendar_ = std::make_unique<foundation::DayCalendar>(zone);
    dayKeys_.clear();
    lastDay_.reset();
    if (!refile) return;
    // The days were the old zone's: every message is filed again under its day in the new one, or a day
    // would show twice (its old-zone section and a new one) and headers would name the old zone's days.
    const std::vector<VelkoraMessagePtr> all = allMessages();
    datesToMessages_.clear();
    sectionsToDates_.clear();
    sectionKeys_.clear();
    sectionLists_.clear();
    lastShownIndexPath_.reset();
    for (const auto& m : all)
        addMessageToDateMessages(m);
    rowsMoved_ = true;
}

foundation::Date VelkoraChatOneDataSource::dateWithoutTime(foundation::Date date) {
    useCurrentZone();
    return calendar_->startOfDay(date);
}

foundation::Date VelkoraChatOneDataSource::deviceTimeOf(const VelkoraMessageInternal& m,
                                                        const VelkoraServerClientAgent& agent) {
    // What the bubble shows: the device's own time of the message; a message without one counts as now.
    return m.time() ? agent.getDateWithServerDiff(*m.time()) : foundation::RunLoop::main().now();
}

VelkoraChatOneDataSource::DaySpan VelkoraChatOneDataSource::spanAt(foundation::Date t) {
    if (lastDay_ && t >= lastDay_->day.midnight && t < lastDay_->next) return *lastDay_;
    DaySpan span;
    span.day.midnight = calendar_->startOfDay(t);
    auto found = dayKeys_.find(span.day.midnight);
    if (found == dayKeys_.end())
        found = dayKeys_.emplace(span.day.midnight, dayFormatter_.stringFromDate(span.day.midnight)).first;
    span.day.key = found->second;
    // Days last 23 to 25 hours: 30 hours on is always within the next one.
    span.next = calendar_->startOfDay(span.day.midnight + 30 * 3600.0);
    if (t >= span.day.midnight && t < span.next && !span.day.key.empty())
        lastDay_ = span;
    else
        span.next = span.day.midnight; // matches nothing: the calendar is asked again
    return span;
}

VelkoraChatOneDataSource::Day VelkoraChatOneDataSource::dayOf(const VelkoraMessageInternal& m) {
    useCurrentZone();
    return spanAt(deviceTimeOf(m, VelkoraServerClientAgent::instance())).day;
}

std::string VelkoraChatOneDataSource::dayKeyOf(const VelkoraMessageInternal& message) {
    return dayOf(message).key;
}

void VelkoraChatOneDataSource::addMessageToDateMessages(const VelkoraMessagePtr& message) {
    if (!message) return;
    const Day day = dayOf(*message);
    if (day.key.empty()) return;
    if (message->messageId() != 0) holdId(message->messageId());
    if (hasNoRow(*message)) return;
    auto& list = listFor(day);
    list.insert(std::upper_bound(list.begin(), list.end(), message, inOrder()), message);
}

std::vector<VelkoraMessagePtr>& VelkoraChatOneDataSource::listFor(const Day& day) {
    auto& list = datesToMessages_[day.key];
    auto at = std::lower_bound(sectionsToDates_.begin(), sectionsToDates_.end(), day.midnight);
    if (at != sectionsToDates_.end() && *at == day.midnight) return list;
    const auto index = at - sectionsToDates_.begin();
    sectionsToDates_.insert(at, day.midnight);
    sectionKeys_.insert(sectionKeys_.begin() + index, day.key);
    // The map's nodes stay where they are while other days come and go.
    sectionLists_.insert(sectionLists_.begin() + index, &list);
    return list;
}

void VelkoraChatOneDataSource::removeMessage(const VelkoraMessageInternal* message) {
    takeOutOfDay(message);
    if (chat_) std::erase_if(chat_->mutableMessages(), [&](const auto& m) { return m.get() == message; });
    heights_.erase(message);
    placedBefore_.erase(message);
}

void VelkoraChatOneDataSource::takeOutOfDay(const VelkoraMessageInternal* message) {
    for (size_t s = 0; s < sectionKeys_.size(); ++s) {
        auto& list = datesToMessages_[sectionKeys_[s]];
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.get() == message; });
        if (it == list.end()) continue;
        list.erase(it);
        if (list.empty()) {
            sectionLists_.erase(sectionLists_.begin() + static_cast<long>(s));
            datesToMessages_.erase(sectionKeys_[s]);
            sectionKeys_.erase(sectionKeys_.begin() + static_cast<long>(s));
            sectionsToDates_.erase(sectionsToDates_.begin() + static_cast<long>(s));
        }
        break;
    }
}

void VelkoraChatOneDataSource::resort() {
    // Filing already keeps days and their messages in order; sorting again costs little and keeps the
    // promise should a message's time have changed in place.
    for (auto& [key, list] : datesToMessages_)
        std::stable_sort(list.begin(), list.end(), inOrder());
}

std::string VelkoraChatOneDataSource::getSectionDateString(int section) const {
    if (section < 0 || section >= static_cast<int>(sectionKeys_.size())) return {};
    return sectionKeys_[static_cast<size_t>(section)];
}

std::string VelkoraChatOneDataSource::getSectionHeaderText(int section) const {
    if (section < 0 || section >= static_cast<int>(sectionsToDates_.size())) return {};
    return headerFormatter_.stringFromDate(sectionsToDates_[static_cast<size_t>(section)]);
}

VelkoraMessagePtr VelkoraChatOneDataSource::getMessageFromIndexPath(const ui::IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= static_cast<int>(sectionLists_.size()) || ip.row < 0) return nullptr;
    const auto& list = *sectionLists_[static_cast<size_t>(ip.section)];
    if (ip.row >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(ip.row)];
}

std::optional<ui::IndexPath> VelkoraChatOneDataSource::indexPathOf(const VelkoraMessageInternal* message) const {
    // Newest first: the rows asked for are mostly the latest.
    for (size_t s = sectionLists_.size(); s-- > 0;) {
        const auto& list = *sectionLists_[s];
        for (size_t r = list.size(); r-- > 0;)
            if (list[r].get() == message) return ui::IndexPath::of(static_cast<int>(r), static_cast<int>(s));
    }
    return std::nullopt;
}

std::vector<VelkoraMessagePtr> VelkoraChatOneDataSource::allMessages() const {
    std::vector<VelkoraMessagePtr> all;
    for (const auto& key : sectionKeys_) {
        auto found = datesToMessages_.find(key);
        if (found != datesToMessages_.end()) all.insert(all.end(), found->second.begin(), found->second.end());
    }
    return all;
}

VelkoraMessagePtr VelkoraChatOneDataSource::oldestNumberedMessage() const {
    VelkoraMessagePtr oldest;
    for (const auto& [key, list] : datesToMessages_)
        for (const auto& m : list)
            if (m->messageId() != 0 && (!oldest || m->messageId() < oldest->messageId())) oldest = m;
    return oldest;
}

void VelkoraChatOneDataSource::setSendState(const VelkoraMessageInternal* message, VelkoraChatSendState state) {
    if (state == VelkoraChatSendState::Sent)
        sendStates_.erase(message);
    else
        sendStates_[message] = state;
}

VelkoraChatSendState VelkoraChatOneDataSource::sendState(const VelkoraMessageInternal* message) const {
    auto found = sendStates_.find(message);
    return found == sendStates_.end() ? VelkoraChatSendState::Sent : found->second;
}

void VelkoraChatOneDataSource::setLocalPicture(const VelkoraMessageInternal* message,
                                               std::shared_ptr<ui::Image> picture) {
    if (picture)
        localPictures_[message] = std::move(picture);
    else
        localPictures_.erase(message);
}

int VelkoraChatOneDataSource::numberOfSectionsInTableView(ui::TableView&) {
    // A table reloading after the device's zone changed shows the new zone's days.
    useCurrentZone();
    return static_cast<int>(sectionsToDates_.size());
}

int VelkoraChatOneDataSource::numberOfRowsInSection(ui::TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(sectionLists_.size())) return 0;
    return static_cast<int>(sectionLists_[static_cast<size_t>(section)]->size());
}

// A kind the bubbles do not draw (the owner's link announcements) shows its words as text; one with no
// words to show, or only markup, has no row: a day of nothing but those would be an empty header.
bool VelkoraChatOneDataSource::hasNoRow(const VelkoraMessageInternal& message) {
    const auto& type = message.contentType();
    if (type && (*type == "text/plain" || *type == "sticker" || *type == "image")) return false;
    if (type && *type == "text/html") return true;
    const auto& text = message.message();
    return !text || text->empty();
}

std::string VelkoraChatOneDataSource::shownKindOf(const VelkoraMessageInternal& message) {
    if (hasNoRow(message)) return {};
    const std::string type = message.contentType().value_or("");
    return type == "sticker" || type == "image" ? type : "text/plain";
}

ui::TableViewCellPtr VelkoraChatOneDataSource::createMessageCell(const VelkoraMessagePtr& message) {
    if (!message) return nullptr;
    const std::string type = shownKindOf(*message);
    const char* identifier = type == "text/plain" ? VelkoraMessageTableCell::kReuseIdentifier
                             : type == "sticker"  ? VelkoraStickerMessageTableCell::kReuseIdentifier
                             : type == "image"    ? VelkoraImageMessageTableCell::kReuseIdentifier
                                                  : nullptr;
    if (!identifier) return nullptr;
    std::shared_ptr<VelkoraChatOneTableCell> cell;
    if (auto table = messagesTable())
        cell = std::dynamic_pointer_cast<VelkoraChatOneTableCell>(table->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        if (type == "text/plain")
            cell = VelkoraMessageTableCell::initFromNib();
        else if (type == "sticker")
            cell = VelkoraStickerMessageTableCell::initFromNib();
        else
            cell = VelkoraImageMessageTableCell::initFromNib();
        if (!cell) return nullptr;
        cell->setBackgroundView(ui::View::create());
    }
    cell->setDelegate(delegate_);
    return cell;
}

ui::TableViewCellPtr VelkoraChatOneDataSource::cellForRowAtIndexPath(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
    VelkoraMessagePtr m = getMessageFromIndexPath(indexPath);
    ui::TableViewCellPtr made = createMessageCell(m);
    if (!made) {
        // A kind this chat cannot show still needs a row: an empty one of no height.
        auto empty = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "chatemptycell");
        empty->setFrame({0, 0, table.bounds().width(), 0});
        return empty;
    }
    auto cell = std::static_pointer_cast<VelkoraChatOneTableCell>(made);
    cell->setFrame({0, 0, table.bounds().width(), cell->frame().height()});
    if (auto text = std::dynamic_pointer_cast<VelkoraMessageTableCell>(cell))
        text->setPresetLabelSize(measured(m).labelSize);
    cell->updateData(m);
    auto found = localPictures_.find(m.get());
    if (found != localPictures_.end())
        if (auto image = std::dynamic_pointer_cast<VelkoraImageMessageTableCell>(cell))
            image->showLocalPicture(found->second);
    cell->setSendState(sendState(m.get()));
    if (!lastShownIndexPath_ || *lastShownIndexPath_ < indexPath) lastShownIndexPath_ = indexPath;
    return cell;
}

VelkoraChatOneTableCell* VelkoraChatOneDataSource::measuringCell(const std::string& type) {
    auto& cell = measuringCells_[type];
    if (!cell) {
        // Measuring builds no table row: the cell is made once per kind and never shown.
        auto saved = messagesTable_;
        messagesTable_.reset();
        auto probe = std::make_shared<VelkoraMessageInternal>();
        probe->setContentType(type);
        cell = std::dynamic_pointer_cast<VelkoraChatOneTableCell>(createMessageCell(probe));
        messagesTable_ = saved;
    }
    return cell.get();
}

const VelkoraChatOneDataSource::Measured& VelkoraChatOneDataSource::measured(const VelkoraMessagePtr& message) {
    // The width is asked once and again only after a rotation: a reload of many rows costs lookups alone.
    if (heightsWidth_ < 0) {
        auto d = delegate();
        heightsWidth_ = chatRowWidth(d ? d->isOpenedAsFeature() : true);
        if (!rotationObserver_)
            rotationObserver_ = foundation::NotificationObserver(
                ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                [this](const foundation::Notification&) { forgetHeightsIfWidthChanged(); });
    }
    auto found = heights_.find(message.get());
    if (found != heights_.end()) return found->second;
    Measured m;
    const std::string type = shownKindOf(*message);
    VelkoraChatOneTableCell* cell = measuringCell(type);
    if (cell) cell->setDelegate(delegate_);
    if (auto* text = dynamic_cast<VelkoraMessageTableCell*>(cell)) {
        m.labelSize = text->measureForRow(message->message().value_or(""));
        m.height = text->rowHeightFor(*m.labelSize);
    } else if (cell) {
        m.height = cell->getCellHeight(message->message().value_or(""));
    }
    return heights_.emplace(message.get(), m).first->second;
}

void VelkoraChatOneDataSource::forgetHeightsIfWidthChanged() {
    auto d = delegate();
    const double width = chatRowWidth(d ? d->isOpenedAsFeature() : true);
    if (width == heightsWidth_) return;
    heights_.clear();
    heightsWidth_ = width;
}

double VelkoraChatOneDataSource::getCellHeight(const VelkoraMessagePtr& message) {
    return message ? measured(message).height : 0;
}

} // namespace velkora
