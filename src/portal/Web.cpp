// Escaping and request parameters for the portal's pages and API.
#include <algorithm>

#include "cli/Export.h"
#include "core/platform/Cp1250.h"
#include "portal/PortalInternal.h"

namespace tav::portal {

// Copies the text byte by byte, turning each of the five HTML-special characters into its entity
// and dropping NUL bytes. Multibyte UTF-8 sequences pass through untouched because none of their
// bytes is below 0x80. For example "a<b & 'c'" becomes "a&lt;b &amp; &#39;c&#39;".
std::string Esc(std::string_view utf8) {
    std::string out;
    // Room for a few entities beyond the input length; a longer output only makes the string grow.
    out.reserve(utf8.size() + 16);
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // NUL bytes are dropped rather than copied into the page.
            case '\0':
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Windows-1250 text, such as site IDs, is converted to UTF-8 first so that Esc only ever sees
// UTF-8.
std::string EscW(std::string_view cp1250) {
    return Esc(cp1250::ToUtf8(cp1250));
}

// Keeps letters, digits and "-_.~" and percent-encodes every other byte with upper-case hex. For
// example a space becomes "%20", and "Ł", which is the two UTF-8 bytes C5 81, becomes "%C5%81".
std::string UrlEncode(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : utf8) {
        // Taken as unsigned so that a byte of 0x80 or above yields nibbles 8 to 15 rather than a
        // negative index into kHex.
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4U];
            out += kHex[u & 15U];
        }
    }
    return out;
}

std::string Json(std::string_view utf8) {
    // Also "<" escaped, so no value can close a script element anywhere.
    std::string out = cli::JsonString(utf8);
    std::string safe;
    safe.reserve(out.size());
    for (const char c : out) {
        if (c == '<') {
            safe += "\\u003c";
        } else {
            safe += c;
        }
    }
    return safe;
}

std::string JsonW(std::string_view cp1250) {
    return Json(cp1250::ToUtf8(cp1250));
}

// Decodes pairs of lower-case hex digits into bytes, each byte being hi * 16 + lo, so "0a1f" gives
// the two bytes 0x0A and 0x1F. Upper-case digits, any other character or an odd length give
// nothing. Empty input gives an empty string, not nothing.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Returns the named parameter trimmed of spaces, tabs, CR and LF at both ends and cut to 200
// bytes. A parameter that is absent or made only of blanks counts as not given, so "  ab \n" gives
// "ab" and "  " gives nothing.
std::optional<std::string> Param(const httplib::Request& req, const std::string& name) {
    if (!req.has_param(name)) {
        return std::nullopt;
    }
    std::string value = req.get_param_value(name);
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = value.find_last_not_of(" \t\r\n");
    // last is never npos here, because first found a non-blank character.
    value = value.substr(first, last - first + 1);
    if (value.size() > 200) {
        value.resize(200);
    }
    return value;
}

// A parameter that archive::IsoDateOf turns into an empty string is treated as not given, so no
// date filter applies.
std::optional<std::string> DateParam(const httplib::Request& req, const std::string& name) {
    std::optional<std::string> value = Param(req, name);
    if (!value) {
        return std::nullopt;
    }
    const std::string iso = archive::IsoDateOf(*value);
    if (iso.empty()) {
        return std::nullopt;
    }
    return iso;
}

// Any value that is not 1 to 7 plain digits gives page 1. That covers a missing value, "-2", "abc"
// and "12345678". The length limit also keeps std::stoll far from overflow.
std::int64_t PageParam(const httplib::Request& req) {
    const std::optional<std::string> value = Param(req, "page");
    if (!value || value->size() > 7 ||
        !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 1;
    }
    // "0" passes the digit check but is raised to page 1.
    return std::max<std::int64_t>(1, std::stoll(*value));
}

// Builds the fusion filter from the request. Each parameter that is missing, blank or not
// understood leaves its filter unset rather than failing the request.
FusionQuery FusionQueryOf(const httplib::Request& req) {
    FusionQuery q;
    if (req.has_param("site") && !req.get_param_value("site").empty()) {
        // Exactly as given: a site ID may carry blanks of its own.
        std::string site = req.get_param_value("site");
        // Only capped at 200 bytes, not trimmed as Param would do, before conversion to
        // Windows-1250.
        site.resize(std::min<std::size_t>(site.size(), 200));
        q.site = cp1250::FromUtf8(site);
    }
    q.from = DateParam(req, "from");
    q.to = DateParam(req, "to");
    if (auto op = Param(req, "operator")) {
        // The operator number is matched without inner blanks: Param trims the ends and this loop
        // removes the rest, so " 1 2 " becomes "12".
        std::string key;
        for (const char c : *op) {
            if (c != ' ' && c != '\t') {
                key += c;
            }
        }
        q.operatorNr = cp1250::FromUtf8(key);
    }
    if (auto eval = Param(req, "evaluation")) {
        // An evaluation outside this list is ignored, so the query is not filtered by evaluation.
        static const std::vector<std::string> kKnown = {"ok", "failed", "+", "-", "1", "2", "3"};
        if (std::find(kKnown.begin(), kKnown.end(), *eval) != kKnown.end()) {
            q.evaluation = *eval;
        }
    }
    q.pc = Param(req, "pc");
    if (auto welder = Param(req, "welder")) {
        q.welder = FromHex(*welder);
        // A welder parameter that is present but not valid hex sets none, which keeps it apart
        // from a request with no welder filter at all.
        q.none = !q.welder;
    }
    return q;
}

// Uses the same welder rule as FusionQueryOf: present but not valid hex sets none. kind is passed
// on as Param trimmed it, without a check.
DownloadQuery DownloadQueryOf(const httplib::Request& req) {
    DownloadQuery dq;
    dq.pc = Param(req, "pc");
    if (auto welder = Param(req, "welder")) {
        dq.welder = FromHex(*welder);
        dq.none = !dq.welder;
    }
    dq.kind = Param(req, "kind");
    dq.from = DateParam(req, "from");
    dq.to = DateParam(req, "to");
    return dq;
}

}  // namespace tav::portal
