// The benches' peer for a request to the service: one plain libcurl easy handle, reused, so its connection
// and TLS session stay warm as the kit's should. What it receives is appended and dropped.
#pragma once

#include <curl/curl.h>

#include <string>

namespace velkora::bench {

class PlainCurlHandle {
public:
    explicit PlainCurlHandle(const std::string& caFile) : easy_(curl_easy_init()) {
        curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &sink);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    }
    ~PlainCurlHandle() { curl_easy_cleanup(easy_); }
    PlainCurlHandle(const PlainCurlHandle&) = delete;
    PlainCurlHandle& operator=(const PlainCurlHandle&) = delete;

    CURLcode get(const std::string& url) {
        if (url != url_) {
            url_ = url;
            curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        }
        body_.clear();
        return curl_easy_perform(easy_);
    }

private:
    static size_t sink(char*, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(size * n, 'x');
        return size * n;
    }

    CURL* easy_;
    std::string url_, body_;
};

} // namespace velkora::bench
