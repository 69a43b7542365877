/*
 * Runs one blocking libcurl transfer per call and hands the body on through callbacks. http_fetch
 * sets the handle up and performs the request; write_block passes each block to the receiver, with
 * a Transfer carrying the state between the two. An exception from the receiver is stored while
 * libcurl's C code is running and thrown again once it has returned. http_fetch_text is the same
 * call with a receiver that gathers the blocks in a string.
 */
#include "maintenance/http_client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

namespace pennrix::maintenance {

namespace {

struct Transfer {
    const BodyReceiver& receiver;
    CURL* handle;
    bool started = false;
    std::exception_ptr failure;

    // Runs on_start once per transfer. It waits for the first block because the response headers,
    // and with them the length, are known by then; libcurl's -1 for an unknown length becomes 0.
    void start() {
        if (started)
            return;
        started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (receiver.on_start)
            receiver.on_start(length > 0 ? static_cast<std::uint64_t>(length) : 0);
    }
};

// No exception may leave this function, since its caller is C code; the catch-all therefore keeps
// it for http_fetch.
std::size_t write_block(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    try {
        transfer->start();
        if (transfer->receiver.on_block)
            transfer->receiver.on_block(std::string_view(data, size * count));
    } catch (...) {
        transfer->failure = std::current_exception();
        return 0;  // makes libcurl end the transfer with a write error
    }
    return size * count;
}

void set_options(CURL* handle, const HttpCall& call, curl_slist* headers) {
    curl_easy_setopt(handle, CURLOPT_URL, call.url.c_str());
    // Keeps libcurl from using signals for time-outs, which would not work with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, call.follow_redirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, call.fail_on_http_error ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (call.timeout_seconds > 0)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, call.timeout_seconds);
    if (call.connect_timeout_seconds > 0)
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, call.connect_timeout_seconds);
    if (call.stall_timeout_seconds > 0) {
        // Together these end a transfer that stays below 1 byte per second for the given time,
        // while a slow but steady one may run on.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, call.stall_timeout_seconds);
    }
    if (call.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so the call's body must stay alive and unchanged until
        // the transfer ends. The explicit size lets the body contain NUL bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, call.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(call.body.size()));
    }
}

}  // namespace

void init_http_client() {
    // Later calls do nothing, so http_fetch can call this each time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void http_fetch(const HttpCall& call, const BodyReceiver& receiver) {
    init_http_client();
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        throw HttpFailed("libcurl could not start a request");
    curl_slist* header_list = nullptr;
    for (const std::string& header : call.headers)
        header_list = curl_slist_append(header_list, header.c_str());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(header_list, curl_slist_free_all);

    Transfer transfer{receiver, handle.get(), false, nullptr};
    char error_text[CURL_ERROR_SIZE] = {};
    set_options(handle.get(), call, headers.get());
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle.get(), CURLOPT_BUFFERSIZE, static_cast<long>(receiver.block_size));
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, write_block);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &transfer);

    const CURLcode result = curl_easy_perform(handle.get());
    // Checked before the result code: a throwing receiver also makes libcurl report a write error,
    // which would hide the real cause.
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    // The buffer holds the more detailed text but can stay empty; the general text for the code
    // stands in then.
    if (result != CURLE_OK)
        throw HttpFailed(error_text[0] != '\0' ? error_text : curl_easy_strerror(result));
    transfer.start();  // an empty body still has a beginning
}

std::string http_fetch_text(const HttpCall& call) {
    std::string body;
    BodyReceiver receiver;
    receiver.on_block = [&body](std::string_view block) { body.append(block); };
    http_fetch(call, receiver);
    return body;
}

}  // namespace pennrix::maintenance
