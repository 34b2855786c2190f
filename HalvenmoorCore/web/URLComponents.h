#pragma once

// A small RFC 3986 splitter. It keeps every part exactly as it was typed
// (case, percent-encoding, an empty port or query), so an address rebuilt
// after one edit differs from the original only in that edit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// One item of a query as it stands in the address: the text before the first
// "=" and, when there is an "=", the text after it.
struct QueryItemText {
    std::string_view name;
    std::optional<std::string_view> value;

    bool operator==(const QueryItemText&) const = default;
};

// One query item with its name and value percent-decoded.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const QueryItem&) const = default;
};

// Decodes %XX escapes; none when an escape is malformed or the result is not
// UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

// Decodes the %XX escapes that are well formed and keeps the others as they
// stand; ill-formed UTF-8 in the result becomes U+FFFD. Never fails.
std::string percentDecodedLeniently(std::string_view text);

class URLComponents {
  public:
    // Splits text into scheme, user, password, host, port, path, query and
    // fragment. Refuses a scheme of other characters than RFC 3986 allows, a
    // port that is not a number up to 65535, and an unclosed "[" host.
    // Everything else splits: characters a strict reader would reject are
    // kept as they are.
    static std::optional<URLComponents> parse(std::string_view text);
    // The same, keeping the given string as the address text (no copy).
    static std::optional<URLComponents> parseOwned(std::string text);

    URLComponents() = default;

    // The whole address text.
    const std::string& string() const { return text_; }

    std::optional<std::string_view> scheme() const { return part(scheme_); }
    std::optional<std::string_view> percentEncodedUser() const { return part(user_); }
    std::optional<std::string_view> percentEncodedPassword() const { return part(password_); }
    // Present (possibly empty) exactly when the address has an authority
    // ("//"); an IP literal keeps its brackets.
    std::optional<std::string_view> percentEncodedHost() const { return part(host_); }
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    std::string_view percentEncodedPath() const { return view(path_); }
    std::string path() const { return percentDecodedLeniently(percentEncodedPath()); }
    std::optional<std::string_view> percentEncodedQuery() const { return part(query_); }
    std::optional<std::string_view> percentEncodedFragment() const { return part(fragment_); }

    // The items of the query split at "&", in order; an absent or empty
    // query has none, and empty pieces between "&"s are items with an empty
    // name. Views into this object: valid while it is unchanged.
    std::vector<QueryItemText> percentEncodedQueryItems() const;
    std::vector<QueryItem> queryItems() const;

    // Calls f(QueryItemText) for each query item without allocating.
    template <class F> void forEachPercentEncodedQueryItem(F&& f) const {
        auto query = percentEncodedQuery();
        if (!query || query->empty()) {
            return;
        }
        std::string_view rest = *query;
        while (true) {
            std::size_t amp = rest.find('&');
            std::string_view piece = rest.substr(0, amp);
            std::size_t equals = piece.find('=');
            if (equals == std::string_view::npos) {
                f(QueryItemText{piece, std::nullopt});
            } else {
                f(QueryItemText{piece.substr(0, equals), piece.substr(equals + 1)});
            }
            if (amp == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(amp + 1);
        }
    }

    // Replaces the host (given percent-encoded, as it should stand in the
    // address). An address without an authority stays unchanged (false):
    // adding one could join the host to a relative path.
    bool setPercentEncodedHost(std::string_view host);
    // Replaces the query with the items joined by "&" ("name" or
    // "name=value"); the items may view this object's own text.
    void setPercentEncodedQueryItems(std::span<const QueryItemText> items);

    bool operator==(const URLComponents&) const = default;

  private:
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
        bool present = false;

        bool operator==(const Span&) const = default;
    };

    struct Parts {
        std::optional<std::string_view> scheme, user, password, host, port;
        std::string_view path;
        std::optional<std::string_view> query, fragment;
    };

    Parts parts() const;
    void assemble(const Parts& parts);

    std::string_view view(Span span) const { return std::string_view(text_).substr(span.begin, span.size); }
    std::optional<std::string_view> part(Span span) const {
        return span.present ? std::optional<std::string_view>(view(span)) : std::nullopt;
    }

    std::string text_;
    Span scheme_, user_, password_, host_, port_, path_, query_, fragment_;
};

} // namespace halvenmoor
