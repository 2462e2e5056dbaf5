/*
 * Registers a fixed set of English texts, keyed by the kit's strings keys, as fallbacks for the
 * "VelkoraLocalizable" strings table. The texts sit in a function-local static map that is built
 * on the first call and kept for the rest of the process. Every call passes that same map to
 * foundation::addFallbackStrings under the same table name. The map type keeps its keys sorted and
 * unique.
 */
#include "data/VelkoraTextFallbacks.h"

#include <map>
#include <string>

#include "platform/foundation/StringsFallbacks.h"

namespace velkora {

void installVelkoraTextFallbacks() {
    // The same texts as the kit's own table.
    static const std::map<std::string, std::string> kTexts{
        {"velkora_text_email_text_field", "name@example.com"},
        {"velkora_text_feedback_failed_message",
         "Your message could not be sent. What you wrote is kept; please try again."},
        {"velkora_text_inbox_title", "Messages"},
        {"velkora_text_message_not_sent", "Not sent"},
        {"velkora_text_message_sending", "Sending\u2026"},
        {"velkora_text_more_friends", "More friends\u2026"},
        {"velkora_text_no_followers_message", "No followers yet."},
        {"velkora_text_no_following_message", "Not following anyone yet."},
        {"velkora_text_no_friends_message", "None of your friends are here yet."},
        {"velkora_text_no_users_message", "No one to show here yet."},
        {"velkora_text_purchase_failed_message", "The purchase could not be completed. Please try again later."},
        {"velkora_text_purchase_store_failed_message",
         "The store could not complete the purchase, and nothing was charged. Please try again later."},
        {"velkora_text_purchase_not_allowed_message",
         "Purchases are not allowed on this device, so nothing was bought and nothing was charged."},
        {"velkora_text_purchase_no_store_account_message",
         "No store account is signed in on this device, so nothing was bought and nothing was charged. Sign in to "
         "the store in the device's settings, then try again."},
        {"velkora_text_purchase_declined_message",
         "The store declined the payment, so nothing was bought and nothing was charged."},
        {"velkora_text_sticker_pack_unavailable", "Unavailable"},
        {"velkora_text_chat_user_not_found_message", "This person could not be found, so there is no chat to show."},
        {"velkora_text_chat_failed_message",
         "This chat could not be loaded. It loads by itself as soon as the service can be reached."},
        {"velkora_text_page_no_network_message", "This page could not be loaded: there is no network connection."},
        {"velkora_text_page_failed_message", "This page could not be loaded: the server answered with an error."},
        {"velkora_text_page_not_web_message", "This address is not a web page, so it cannot be shown here."},
        {"velkora_text_account_no_network_message",
         "There is no network connection, so nothing was sent. Try again when the network is back."},
        {"velkora_text_account_unknown_message", "The connection broke before the service answered, so it is not known "
                                                 "whether this went through. Please try again."},
        {"velkora_text_load_no_network_message", "This could not be loaded: there is no network connection. It loads "
                                                 "by itself as soon as the network is back."},
        {"velkora_text_load_service_failed_message",
         "This could not be loaded: the service answered with an error. It is asked for again by itself."},
        {"velkora_text_no_camera_message",
         "This device has no camera, so no picture can be taken with it. Choose one from the album instead."},
        {"velkora_text_no_photo_album_message", "This device has no photo album to choose a picture from."},
        {"velkora_text_facebook_refused_message", "Facebook access was not allowed for this app, so nothing was "
                                                  "connected. To connect, allow it when Facebook asks."},
        {"velkora_text_facebook_no_network_message", "Facebook could not be reached: there is no network connection. "
                                                     "Nothing was connected; try again when the network is back."},
        {"velkora_text_facebook_failed_message",
         "Facebook did not answer as expected, so nothing was connected. Please try again."},
        {"velkora_text_facebook_expired_message",
         "Your Facebook log-in has expired, so nothing was connected. Connect again to log in to Facebook anew."},
        {"velkora_text_purchase_pending_message",
         "Your purchase is kept safe. Your coins will be added as soon as the service confirms it."},
        {"velkora_text_quiz_load_failed_message", "The quiz could not be loaded. Please try again later."},
        {"velkora_text_quiz_load_failed_title", "Quiz not available"},
        {"velkora_text_quiz_post_score_button", "Post score"},
        {"velkora_text_quiz_unlock_failed_message", "The quiz could not be unlocked. Check your coins and try again."},
        {"velkora_text_quiz_unlock_no_network_message",
         "There is no network connection, so the quiz was not unlocked. Try again when the network is back."},
        {"velkora_text_quiz_unlock_unknown_message",
         "The connection broke before the service answered, so it is not known whether the quiz was unlocked. The "
         "list now shows what the service holds."},
        {"velkora_text_restore_no_network_message",
         "The store could not be reached, so nothing was restored. Try again when the network is back."},
        {"velkora_text_sticker_add_no_network_message",
         "There is no network connection, so the sticker pack was not added. Try again when the network is back."},
        {"velkora_text_purchase_store_no_network_message",
         "The store could not be reached, so nothing was bought and nothing was charged. Try again when the network "
         "is back."},
        {"velkora_text_radar_location_refused_message",
         "Location is off for this app, so nobody near you can be shown. Allow location for this app in the device's "
         "settings."},
        {"velkora_text_radar_no_fix_message",
         "Finding where you are\u2026 The people near you show here as soon as your position is known."},
        {"velkora_text_radar_nobody_near_message",
         "Nobody near you uses this app yet. Find friends to follow with the button below."},
        {"velkora_text_radar_request_failed_message", "The people near you could not be loaded."},
        {"velkora_text_request_failed_message", "That did not go through. Please try again."},
        {"velkora_text_restore_purchases", "Restore Purchases"},
        {"velkora_text_start_chat", "Chat"},
        {"velkora_text_try_again_button", "Try again"},
    };
    // The keys must match exactly the ones the screens look up in "VelkoraLocalizable". A
    // misspelled key here never matches anything, so the screen still shows the raw key. Because
    // std::map keeps one entry per key, a key written twice in the list above keeps only one of
    // its texts.
    foundation::addFallbackStrings("VelkoraLocalizable", kTexts);
}

} // namespace velkora
