/*
 * Forwards each static VelkoraServerApi call to the single VelkoraServerClientAgent instance, so
 * callers never hold the agent themselves. Three calls first prepare the transport: startSession
 * and the two requests made ahead of a session. Preparing applies the endpoint's CA file and
 * installs a one-button alert as the presenter for requests parked offline. Callbacks, delegates
 * and location managers are moved into the agent without being looked at here.
 */
#include "server/VelkoraServerApi.h"

#include "platform/ui/AlertView.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraServerEndpoint.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"

namespace velkora {

namespace {
// Every forwarder reaches the agent through this accessor, so all of them act on one shared
// instance and its session state.
VelkoraServerClientAgent& serverApiAgent() { return VelkoraServerClientAgent::instance(); }

// The platform's one-button alert; nobody needs to hear which button was tapped.
void showNoNetworkAlert(const std::string& title, const std::string& message, const std::string& button) {
    ui::AlertView::create(title, message, {}, button)->show();
}

// Has no guard against repeats: each call applies the CA file again and sets the presenter again,
// so calling it both ahead of a session and at startSession is expected.
void prepareTransport() {
    VelkoraServerEndpoint::applyCaFile();
    // Requests that alert when parked offline show it to the user (while the sidebar shows).
    VelkoraUrlFetcher::setAlertPresenter(showNoNetworkAlert);
}

}  // namespace

// The transport is prepared and the app id set before initSession runs, so both are already in
// place when the session starts.
void VelkoraServerApi::startSession(const OptString& appId, std::shared_ptr<services::LocationManager> locationManager) {
    prepareTransport();
    serverApiAgent().setAppId(appId);
    serverApiAgent().initSession(std::move(locationManager));
}

// Leaves the CA file and the alert presenter as prepareTransport set them.
void VelkoraServerApi::endSession() { serverApiAgent().endSession(); }
void VelkoraServerApi::activateLocationManager(std::shared_ptr<services::LocationManager> m) {
    serverApiAgent().activateLocationManager(std::move(m));
}
// Delegates arrive as weak_ptr, so handing one in does not keep it alive.
void VelkoraServerApi::setMessagesDelegate(std::weak_ptr<VelkoraMessagesDelegate> d) {
    serverApiAgent().setMessagesDelegate(std::move(d));
}
void VelkoraServerApi::setTopicsDelegate(std::weak_ptr<VelkoraMessagesDelegate> d) {
    serverApiAgent().setTopicsDelegate(std::move(d));
}
void VelkoraServerApi::setFeedDelegate(std::weak_ptr<VelkoraMessagesDelegate> d) { serverApiAgent().setFeedDelegate(std::move(d)); }
void VelkoraServerApi::setMessagesChangeNumber(int32_t n) { serverApiAgent().setMessagesChangeNumber(n); }
void VelkoraServerApi::setUserId(const OptString& userId) { serverApiAgent().setUserId(userId); }
VelkoraServerApi::OptString VelkoraServerApi::currentUserId() { return serverApiAgent().userId(); }
bool VelkoraServerApi::replaceUnknownUser(const OptString& unknownUserId) {
    return serverApiAgent().replaceUnknownUser(unknownUserId);
}
void VelkoraServerApi::setDeviceId(const OptString& deviceId) { serverApiAgent().setDeviceId(deviceId); }
void VelkoraServerApi::pause() { serverApiAgent().pause(); }
void VelkoraServerApi::resume() { serverApiAgent().resume(); }
void VelkoraServerApi::updateNow() { serverApiAgent().updateNow(); }
void VelkoraServerApi::holdPolls() { serverApiAgent().holdPolls(); }
void VelkoraServerApi::releasePolls() { serverApiAgent().releasePolls(); }
void VelkoraServerApi::reporEventNow(const std::string& type, const std::string& message) {
    serverApiAgent().reportEventNow(type, message);
}
// The pointer is only passed on as a key and is not dereferenced here.
void VelkoraServerApi::clearUserDelegate(const void* object) { serverApiAgent().clearUserDelegate(object); }
double VelkoraServerApi::getServerTimeDiff(foundation::Date date) { return serverApiAgent().getServerTimeDiff(date); }

void VelkoraServerApi::getAppData(VelkoraCallback caller) { serverApiAgent().getAppData(std::move(caller)); }
void VelkoraServerApi::getUserData(VelkoraCallback caller) { serverApiAgent().getUserData(std::move(caller)); }
int32_t VelkoraServerApi::appDataChangeNumber() { return serverApiAgent().appDataChangeNumber(); }
// Prepares the transport itself because it can run before startSession. The agent's optional
// change number comes back unchanged.
std::optional<int32_t> VelkoraServerApi::getAppDataAhead(const std::string& appId,
                                                         const std::shared_ptr<VelkoraAppData>& stored,
                                                         VelkoraCallback caller) {
    prepareTransport();
    return serverApiAgent().getAppDataAhead(appId, stored, std::move(caller));
}
// Prepares the transport for the same reason as getAppDataAhead: no session has done it yet.
void VelkoraServerApi::getUserDataAhead(const std::string& appId, const std::string& userId, VelkoraCallback caller) {
    prepareTransport();
    serverApiAgent().getUserDataAhead(appId, userId, std::move(caller));
}
void VelkoraServerApi::getOtherUserData(const OptString& otherUserId, VelkoraCallback caller) {
    serverApiAgent().getOtherUserData(otherUserId, std::move(caller));
}

}  // namespace velkora
