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
        {"velkora_text_inbox_title", "Inbox"},
        {"velkora_text_message_not_sent", "Not sent"},
        {"velkora_text_message_sending", "Sending\u2026"},
        {"velkora_text_more_friends", "More friends\u2026"},
        {"velkora_text_no_followers_message", "No followers yet."},
        {"velkora_text_no_following_message", "Not following anyone yet."},
        {"velkora_text_no_friends_message", "None of your friends are here yet."},
        {"velkora_text_no_users_message", "No one to show here yet."},
        {"velkora_text_purchase_failed_message",
         "The purchase could not be completed. Nothing was charged twice; please try again later."},
        {"velkora_text_purchase_pending_message",
         "Your purchase is kept safe. Your coins will be added as soon as the service confirms it."},
        {"velkora_text_quiz_load_failed_message", "The quiz could not be loaded. Please try again later."},
        {"velkora_text_quiz_load_failed_title", "Quiz not available"},
        {"velkora_text_quiz_post_score_button", "Post score"},
        {"velkora_text_quiz_unlock_failed_message", "The quiz could not be unlocked. Check your coins and try again."},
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
    foundation::addFallbackStrings("VelkoraLocalizable", kTexts);
}

} // namespace velkora
