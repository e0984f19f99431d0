// A URL as a source, fetched with libcurl: a time limit for the whole exchange, a size limit
// on the answer (the transfer stops as soon as it is passed), a few redirects at most, and
// no other protocols than HTTP and HTTPS.
#include <curl/curl.h>

#include "sources.h"

namespace epd_dash {

namespace {

// Typed long because curl_easy_setopt is variadic and reads this option as a long.
constexpr long kMaxRedirects = 3;

// What fetch and on_data share during one transfer. It lives on fetch's stack, which is enough
// because curl_easy_perform returns only when the transfer is over.
struct Download {
    std::string bytes;
    uint64_t limit = 0;
    bool too_large = false;
};

// libcurl calls this for each piece of the body. Returning anything but the piece's size makes the
// transfer fail with a write error, so `too_large` is what tells fetch the real reason.
size_t on_data(char *data, size_t size, size_t count, void *context)
{
    auto *d = static_cast<Download *>(context);
    const size_t n = size * count;
    // Tested before the append, so `bytes` never passes the limit: with a limit of 1000 and 900
    // bytes held, a piece of 100 is taken and one of 101 is refused whole.
    if (d->bytes.size() + n > d->limit) {
        d->too_large = true;
        return 0;  // ends the transfer
    }
    d->bytes.append(data, n);
    return n;
}

class HttpSource : public Source {
public:
    explicit HttpSource(const SourceSpec &spec) : Source(spec)
    {
        // curl_slist_append copies the text, so the temporary string may die here.
        for (const auto &[name, value] : spec.headers) headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
    }
    // libcurl does not copy a header list, so it must live as long as the transfers that use it;
    // freeing a null list does nothing.
    ~HttpSource() override { curl_slist_free_all(headers_); }

    Fetched fetch(DashClock &clock) override
    {
        Fetched f;
        CURL *curl = curl_easy_init();
        if (!curl) {
            f.error = "cannot start an HTTP transfer";
            return f;
        }
        Download d;
        d.limit = spec_.max_bytes;
        // Empty at the start, so that the message below can tell whether libcurl wrote a text of
        // its own or only a code is known.
        char error[CURL_ERROR_SIZE] = "";
        curl_easy_setopt(curl, CURLOPT_URL, spec_.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
        // libcurl takes whole milliseconds: a timeout of 2.5 s becomes 2500.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(spec_.timeout * 1000));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // A status of 400 or more fails the transfer, so that an error page is not decoded as the
        // value.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        // This refuses an answer whose announced size is too large; on_data counts the bytes that
        // arrive when no size was announced.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(spec_.max_bytes));
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "epd_dash");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        if (headers_) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_);
        const double started = DashClock::real_seconds();
        const CURLcode code = curl_easy_perform(curl);
        clock.advance(DashClock::real_seconds() - started);  // the real time it took, on any clock
        curl_easy_cleanup(curl);
        // Tested before the general failure, since a refusal by on_data comes back as a plain
        // write error that would not name the limit.
        if (d.too_large || code == CURLE_FILESIZE_EXCEEDED) {
            f.error = spec_.url + ": the answer is larger than " + std::to_string(spec_.max_bytes) + " bytes";
            return f;
        }
        if (code == CURLE_OPERATION_TIMEDOUT) {
            char limit[64];
            snprintf(limit, sizeof limit, "%g", spec_.timeout);
            f.error = spec_.url + ": no whole answer within its time limit of " + std::string(limit) + " s";
            return f;
        }
        if (code != CURLE_OK) {
            f.error = spec_.url + ": " + (error[0] ? error : curl_easy_strerror(code));
            return f;
        }
        f.ok = decode_payload(d.bytes, spec_.format, f.value, f.error);
        if (!f.ok) f.error = spec_.url + ": " + f.error;
        return f;
    }

private:
    struct curl_slist *headers_ = nullptr;
};

}  // namespace

std::unique_ptr<Source> make_http_source(const SourceSpec &spec) { return std::make_unique<HttpSource>(spec); }

}  // namespace epd_dash
