/*
 * Sends one HTTP request and returns the answer in a plain struct. fetch sets up a curl handle,
 * and during the transfer two callbacks append to the struct: one collects the body, the other the
 * headers. A failed transfer does not throw; it leaves its text in error.
 */
#pragma once

// A small libcurl client for the real servers on loopback.

#include <curl/curl.h>
#include <strings.h>

#include <string>
#include <utility>
#include <vector>

namespace varqo::testing {

struct Fetched {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;
  std::string error;  // curl's error text when the transfer failed

  // The name matches in any case, and the first of repeated headers wins. The pointer refers into
  // headers, so it lasts only while this object and its list are unchanged; null means absent.
  const std::string* header(const std::string& name) const {
    for (const auto& [key, value] : headers)
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return &value;
    return nullptr;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : headers) out.push_back(key);
    return out;
  }
};

inline Fetched fetch(const std::string& method, const std::string& url,
                     const std::string& body = {}, std::vector<std::string> extra_headers = {},
                     long timeout_ms = 20000) {
  Fetched out;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  // Keeps proxy settings in the environment from diverting the request.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // A custom method only changes the word sent, so without this curl would still wait for a body
  // after HEAD.
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_slist* list = nullptr;
  // An entry with nothing after the colon removes the header, so curl does not hold back a larger
  // body waiting for 100 Continue.
  extra_headers.push_back("Expect:");
  for (const auto& h : extra_headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* u) {
        static_cast<std::string*>(u)->append(p, s * n);
        return s * n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
  curl_easy_setopt(
      curl, CURLOPT_HEADERFUNCTION, +[](char* p, size_t s, size_t n, void* u) {
        std::string line(p, s * n);
        auto* self = static_cast<Fetched*>(u);
        // Each status line starts a new header block, so after an interim 100 response only the
        // final answer's headers remain.
        if (line.rfind("HTTP/", 0) == 0) self->headers.clear();
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
          std::string value = line.substr(colon + 1);
          while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
          while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
          self->headers.emplace_back(line.substr(0, colon), value);
        }
        return s * n;
      });
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) out.error = curl_easy_strerror(code);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return out;
}

}  // namespace varqo::testing
