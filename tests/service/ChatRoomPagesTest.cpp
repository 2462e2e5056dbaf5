// The chat rooms' paging against the in-process service: pages of the application's size, the followed
// topic's news in batches from the oldest with a change number that leaves nothing out, and image
// comments that are pictures, with their small copies served beside them.
#include <cstdio>
#include <cstdlib>
#include <set>

#include <jpeglib.h>

#include "ServiceFixture.h"

namespace velkora::service::testing {
namespace chat_room_pages_test {

// The command and user are appended as given, with no URL escaping, so each caller passes ids that
// need none.
std::string head(const std::string& command, const std::string& user) {
    return "command=" + command + "&clientType=1&build=2.5.7&appId=velkora-demo&userId=" + user;
}

// Asks for nothing but the followed topic (wantMessages=0, wantTopics=0, wantTopic=1), so a reply
// holds only that topic's news after topicCn.
std::string followPoll(const std::string& user, int64_t topicId, int64_t topicCn) {
    return "command=update&clientType=1&build=2.5.7&appId=velkora-demo&deviceId=d&userId=" + user +
           "&wantMessages=0&changeNumber=0&wantTopics=0&wantTopic=1&topicChangeNumber=" + std::to_string(topicCn) +
           "&topicId=" + std::to_string(topicId) + "&logs=&protocolVersion=15";
}

// A grey JPEG of that size.
std::string jpegOf(int width, int height) {
    // libjpeg needs its error manager set before jpeg_create_compress, and jpeg_std_error is the
    // library's default handler.
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With jpeg_mem_dest, libjpeg allocates and grows the output buffer itself; out and size hold
    // the finished JPEG only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // One grey component per pixel, so each scanline is exactly width bytes.
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // Every pixel is 128, and this same row is written height times. For 40 by 30 that is 30
    // scanlines of 40 bytes.
    std::vector<unsigned char> row(static_cast<size_t>(width), 128);
    while (info.next_scanline < info.image_height) {
        unsigned char* line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the compressor is destroyed; the buffer libjpeg allocated is
    // then released with free.
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// Uses the URL-safe alphabet, so no '+' or '/' needs escaping in a query, but keeps '=' padding.
// For example, 4 bytes give one group of four characters plus two characters and "==", 8 in all.
std::string base64UrlOf(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    // Each full group of three bytes is packed into 24 bits and read out as four 6-bit indices.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {k[n >> 18], k[(n >> 12) & 63], k[(n >> 6) & 63], k[n & 63]};
    }
    // A tail of two bytes gives three characters and "="; a tail of one byte gives two characters
    // and "==".
    if (i < bytes.size()) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint8_t(bytes[i + 1]) << 8;
        out += {k[n >> 18], k[(n >> 12) & 63]};
        out += i + 1 < bytes.size() ? std::string(1, k[(n >> 6) & 63]) + "=" : std::string("==");
    }
    return out;
}

TEST_F(ServiceTest, TopicPagesFollowTheApplicationsPageSize) {
    std::string a = newUser();
    const int64_t topicId = service().addTopic(app(), "Paged");
    for (int i = 0; i < 30; ++i)
        service().addTopicComment(app(), topicId, a, std::string("c").append(std::to_string(i)));
    // Each call requests the topic again and counts the comments it holds, so the page size is
    // read after each configuration change.
    auto page = [&] {
        return get(head("getTopic", a) + "&topicId=" + std::to_string(topicId) +
                   "&clean=0&protocolVersion=15")["topic"]["comments"]
            .size();
    };
    EXPECT_EQ(page(), 20u);
    service().setAppConfiguration(app(), R"({"maxMessagesPerUpdate":7})");
    EXPECT_EQ(page(), 7u);
    service().setAppConfiguration(app(), R"({"maxMessagesPerUpdate":0})");
    // A page size of 0 is expected to fall back to the default of 20, not to return empty pages.
    EXPECT_EQ(page(), 20u);
}

TEST_F(ServiceTest, TheFollowedTopicComesInOldestBatchesAndNothingIsSkipped) {
    std::string a = newUser(), b = newUser();
    const int64_t topicId = service().addTopic(app(), "Busy");
    // b opens the topic before any comments exist; its change number is then the starting point
    // that all 250 new comments come after.
    Json opened = get(head("getTopic", b) + "&topicId=" + std::to_string(topicId) + "&clean=1&protocolVersion=15");
    int64_t cn = opened["topic"]["changeNumber"];
    std::vector<int64_t> added;
    for (int i = 0; i < 250; ++i)
        added.push_back(service().addTopicComment(app(), topicId, a, std::string("n").append(std::to_string(i))));
    std::vector<int64_t> seen;
    std::vector<size_t> batches;
    // Five rounds are more than the three batches expected; the loop ends early once a reply holds
    // no topic.
    for (int round = 0; round < 5; ++round) {
        Json p = get(followPoll(b, topicId, cn));
        if (!p.contains("topic")) break;
        const Json& topic = p["topic"]["topic"];
        batches.push_back(topic["comments"].size());
        for (const auto& c : topic["comments"])
            seen.push_back(c["id"]);
        // Each reply's change number is fed into the next poll, so a skipped or repeated comment
        // would show in seen.
        cn = topic["changeNumber"];
    }
    // 250 comments in batches of 100, oldest first, give 100, 100 and 50.
    EXPECT_EQ(batches, (std::vector<size_t>{100, 100, 50}));
    EXPECT_EQ(seen, added);
}

TEST_F(ServiceTest, ImageCommentsTakeOnlyPicturesAndServeTheirSmallCopies) {
    std::string a = newUser();
    const int64_t topicId = service().addTopic(app(), "Pictures");
    const std::string jpeg = jpegOf(40, 30);
    auto send = [&](const std::string& image, const std::string& small) {
        return post("command=addImageComment&clientType=1&build=2.5.7&appId=velkora-demo&userId=" + a + "&topicId=" +
                    std::to_string(topicId) + "&image=" + base64UrlOf(image) + "&smallImage=" + base64UrlOf(small));
    };
    // Text that is no picture is refused as the full image.
    EXPECT_EQ(send("not a picture at all", jpeg).value("error", ""), "BAD_REQUEST");
    // A small copy cut to its first 40 bytes is refused.
    EXPECT_EQ(send(jpeg, jpeg.substr(0, 40)).value("error", ""), "BAD_REQUEST");
    // A full image missing its last 20 bytes is refused too.
    EXPECT_EQ(send(jpeg.substr(0, jpeg.size() - 20), jpeg).value("error", ""), "BAD_REQUEST");
    // None of the three refused sends left a comment behind.
    EXPECT_TRUE(service().topicCommentIds(app(), topicId).empty());

    Json ok = send(jpeg, jpeg);
    ASSERT_TRUE(ok.contains("url")) << ok;
    const std::string url = ok["url"];
    ASSERT_EQ(url.substr(url.size() - 4), ".jpg");
    // Stripping the service's base URL leaves a path the test client can fetch.
    const std::string path = url.substr(service().baseUrl().size());
    // The small copy sits beside the full one, for example ".../x.jpg" and ".../x_small.jpg".
    const std::string smallPath = path.substr(0, path.size() - 4) + "_small.jpg";
    auto full = client()->Get(path.c_str());
    auto small = client()->Get(smallPath.c_str());
    ASSERT_TRUE(full && small);
    EXPECT_EQ(full->status, 200);
    EXPECT_EQ(small->status, 200);
    // The small copy served back is byte for byte the JPEG that was sent as smallImage.
    EXPECT_EQ(small->body, jpeg);
    EXPECT_EQ(service().topicCommentIds(app(), topicId).size(), 1u);

    // The seeded pictures of image comments have small copies too.
    auto seededSmall = client()->Get("/pictures/rooms/sketch_small.png");
    ASSERT_TRUE(seededSmall);
    EXPECT_EQ(seededSmall->status, 200);
    EXPECT_FALSE(seededSmall->body.empty());
}

// A comment sent again under its writer's id is one comment for good, however many of the writer's own
// writes came between (the record of answers keeps only so many): the photo is answered with the stored
// picture's address; the same photo under another id is a second comment.
TEST_F(ServiceTest, ACommentSentAgainUnderItsIdIsStoredOnceHoweverLateItComes) {
    std::string a = newUser();
    const int64_t topicId = service().addTopic(app(), "Pictures");
    const std::string jpeg = jpegOf(40, 30);
    auto photo = [&](const std::string& id) {
        return post("command=addImageComment&clientType=1&build=2.5.7&appId=velkora-demo&userId=" + a + "&topicId=" +
                    std::to_string(topicId) + "&image=" + base64UrlOf(jpeg) + "&smallImage=" + base64UrlOf(jpeg) +
                    "&ts=1700000000.250000&sendId=" + id);
    };
    auto words = [&](const std::string& text, const std::string& id) {
        return post("command=addComment&clientType=1&build=2.5.7&appId=velkora-demo&userId=" + a + "&topicId=" +
                    std::to_string(topicId) + "&text=" + text + "&contentType=text/plain&ts=1700000000.5&sendId=" + id);
    };
    Json first = photo("p1");
    ASSERT_TRUE(first.contains("url")) << first;
    // An accepted text comment is answered with an empty object.
    ASSERT_EQ(words("long%20words", "w1"), Json::object());
    for (int i = 0; i < 300; ++i)
        ASSERT_FALSE(get("command=setScore&clientType=1&build=2.5.7&appId=velkora-demo&userId=" + a +
                         "&level=7&score=" + std::to_string(i))
                         .contains("error"));
    EXPECT_EQ(photo("p1")["url"], first["url"]);
    EXPECT_EQ(words("long%20words", "w1"), Json::object());
    // Four sends under two ids stored only two comments.
    EXPECT_EQ(service().topicCommentIds(app(), topicId).size(), 2u);
    // A new sendId with the same photo is a new comment with its own address.
    Json second = photo("p2");
    EXPECT_NE(second["url"], first["url"]);
    EXPECT_EQ(service().topicCommentIds(app(), topicId).size(), 3u);
}

} // namespace chat_room_pages_test
} // namespace velkora::service::testing
