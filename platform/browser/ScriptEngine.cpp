#include "platform/browser/ScriptEngine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <type_traits>
#include <utility>

namespace halvenmoor {

ScriptValue ScriptValue::ofInteger(std::int64_t value) {
    ScriptValue v;
    v.kind = Kind::integer;
    v.integer = value;
    return v;
}

ScriptValue ScriptValue::ofBoolean(bool value) {
    ScriptValue v;
    v.kind = Kind::boolean;
    v.boolean = value;
    return v;
}

ScriptValue ScriptValue::ofText(std::string value) {
    ScriptValue v;
    v.kind = Kind::text;
    v.text = std::move(value);
    return v;
}

ScriptValue ScriptValue::ofList(std::vector<ScriptValue> items) {
    ScriptValue v;
    v.kind = Kind::list;
    v.items = std::move(items);
    return v;
}

namespace {

struct Expression {
    enum class Kind {
        integer,
        text,
        emptyList,
        variable,
        add,
        subtract,
        negate,
        equals,
        isRunning,
        countWindows,
        everyTabURL, // operands: window
        tabURL,      // operands: tab, window
        windowMode,
        windowIncognito,
    };
    Kind kind = Kind::integer;
    std::int64_t number = 0;
    std::string text; // a text's value, a variable's name, an application id
    std::vector<Expression> operands;
};

} // namespace

struct CompiledScript::Statement {
    enum class Kind {
        timeout,
        ifThen,
        tell,
        repeat,
        tryBlock,
        set,
        setEnd,
        setTabURL,
        closeWindow,
        returnValue
    };
    Kind kind = Kind::set;
    std::string name;                    // a variable, or the application of a tell
    std::vector<Expression> expressions; // in the order the statement names them
    std::vector<Statement> body;
    std::vector<Statement> onError;
};

CompiledScript::CompiledScript() = default;
CompiledScript::~CompiledScript() = default;
CompiledScript::CompiledScript(CompiledScript&&) noexcept = default;

namespace {

using Statement = CompiledScript::Statement;

std::string lowered(std::string_view word) {
    std::string out(word);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Token {
    enum class Kind { word, integer, text, symbol, newline, end };
    Kind kind = Kind::end;
    std::string text; // a word lower-cased, a text's value, a symbol
    std::int64_t number = 0;
};

struct SyntaxError {
    std::string message;
};

std::string describe(const Token& token) {
    switch (token.kind) {
    case Token::Kind::word:
        return "“" + token.text + "”";
    case Token::Kind::integer:
        return "number";
    case Token::Kind::text:
        return "text";
    case Token::Kind::symbol:
        return "“" + token.text + "”";
    case Token::Kind::newline:
        return "end of line";
    case Token::Kind::end:
        return "end of script";
    }
    return "something else";
}

std::vector<Token> tokenize(std::string_view source) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '\n' || c == '\r') {
            if (tokens.empty() || tokens.back().kind != Token::Kind::newline)
                tokens.push_back({Token::Kind::newline, "\n", 0});
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i;
            while (i < source.size() &&
                   (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_'))
                ++i;
            tokens.push_back({Token::Kind::word, lowered(source.substr(start, i - start)), 0});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t start = i;
            while (i < source.size() && std::isdigit(static_cast<unsigned char>(source[i])))
                ++i;
            std::int64_t number = 0;
            auto [end, error] = std::from_chars(source.data() + start, source.data() + i, number);
            if (error != std::errc() || end != source.data() + i)
                throw SyntaxError{"The number " + std::string(source.substr(start, i - start)) +
                                  " is too large."};
            tokens.push_back({Token::Kind::integer, {}, number});
        } else if (c == '"') {
            std::string value;
            ++i;
            for (;;) {
                if (i >= source.size())
                    throw SyntaxError{"Expected “\"” but found end of script."};
                const char d = source[i++];
                if (d == '"')
                    break;
                if (d == '\\') {
                    if (i >= source.size() || (source[i] != '\\' && source[i] != '"'))
                        throw SyntaxError{"Expected “\\\\” or “\\\"” after a backslash in a text."};
                    value += source[i++];
                } else {
                    value += d;
                }
            }
            tokens.push_back({Token::Kind::text, std::move(value), 0});
        } else if (c == '(' || c == ')' || c == '{' || c == '}' || c == '+' || c == '-') {
            tokens.push_back({Token::Kind::symbol, std::string(1, c), 0});
            ++i;
        } else {
            throw SyntaxError{"Unknown token “" + std::string(1, c) + "”."};
        }
    }
    tokens.push_back({Token::Kind::end, {}, 0});
    return tokens;
}

const std::set<std::string> reservedWords{
    "with",  "timeout", "of",      "seconds", "end",    "if",        "then",    "application",
    "id",    "is",      "running", "tell",    "repeat", "from",      "to",      "by",
    "try",   "on",      "error",   "set",     "close",  "window",    "windows", "return",
    "count", "url",     "every",   "tab",     "mode",   "incognito", "else",
};

class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::vector<Statement> script() {
        auto statements = block();
        skipNewlines();
        if (peek().kind != Token::Kind::end)
            fail("end of script");
        return statements;
    }

  private:
    const Token& peek(std::size_t ahead = 0) const {
        return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
    }
    bool isWord(std::string_view word, std::size_t ahead = 0) const {
        return peek(ahead).kind == Token::Kind::word && peek(ahead).text == word;
    }
    bool isSymbol(std::string_view symbol) const {
        return peek().kind == Token::Kind::symbol && peek().text == symbol;
    }
    [[noreturn]] void fail(const std::string& expected) const {
        throw SyntaxError{"Expected " + expected + " but found " + describe(peek()) + "."};
    }
    void expectWord(std::string_view word) {
        if (!isWord(word))
            fail("“" + std::string(word) + "”");
        ++position_;
    }
    void expectSymbol(std::string_view symbol) {
        if (!isSymbol(symbol))
            fail("“" + std::string(symbol) + "”");
        ++position_;
    }
    std::string expectText() {
        if (peek().kind != Token::Kind::text)
            fail("text");
        return tokens_[position_++].text;
    }
    std::string expectVariable() {
        if (peek().kind != Token::Kind::word || reservedWords.contains(peek().text))
            fail("a variable name");
        return tokens_[position_++].text;
    }
    void expectLineEnd() {
        if (peek().kind == Token::Kind::end)
            return;
        if (peek().kind != Token::Kind::newline)
            fail("end of line");
        ++position_;
    }
    void skipNewlines() {
        while (peek().kind == Token::Kind::newline)
            ++position_;
    }
    void expectEnd(std::string_view what) {
        expectWord("end");
        expectWord(what);
        expectLineEnd();
    }

    // Statements up to an "end" or "on error" line, which the caller reads.
    std::vector<Statement> block() {
        Nesting nested(*this);
        std::vector<Statement> statements;
        for (;;) {
            skipNewlines();
            if (peek().kind == Token::Kind::end || isWord("end") || (isWord("on") && isWord("error", 1)))
                return statements;
            statements.push_back(statement());
        }
    }

    Statement statement() {
        Statement s;
        if (isWord("with")) {
            ++position_;
            expectWord("timeout");
            expectWord("of");
            s.kind = Statement::Kind::timeout;
            s.expressions.push_back(additive());
            expectWord("seconds");
            expectLineEnd();
            s.body = block();
            expectEnd("timeout");
        } else if (isWord("if")) {
            ++position_;
            s.kind = Statement::Kind::ifThen;
            s.expressions.push_back(condition());
            expectWord("then");
            if (peek().kind == Token::Kind::newline) {
                expectLineEnd();
                s.body = block();
                expectEnd("if");
            } else {
                s.body.push_back(simpleStatement());
                expectLineEnd();
            }
        } else if (isWord("tell")) {
            ++position_;
            expectWord("application");
            expectWord("id");
            s.kind = Statement::Kind::tell;
            s.name = expectText();
            expectLineEnd();
            s.body = block();
            expectEnd("tell");
        } else if (isWord("repeat")) {
            ++position_;
            expectWord("with");
            s.kind = Statement::Kind::repeat;
            s.name = expectVariable();
            expectWord("from");
            s.expressions.push_back(additive());
            expectWord("to");
            s.expressions.push_back(additive());
            if (isWord("by")) {
                ++position_;
                s.expressions.push_back(additive());
            }
            expectLineEnd();
            s.body = block();
            expectEnd("repeat");
        } else if (isWord("try")) {
            ++position_;
            s.kind = Statement::Kind::tryBlock;
            expectLineEnd();
            s.body = block();
            if (isWord("on")) {
                ++position_;
                expectWord("error");
                expectLineEnd();
                s.onError = block();
            }
            expectEnd("try");
        } else {
            s = simpleStatement();
            expectLineEnd();
        }
        return s;
    }

    Statement simpleStatement() {
        Statement s;
        if (isWord("set")) {
            ++position_;
            if (isWord("end")) {
                ++position_;
                expectWord("of");
                s.kind = Statement::Kind::setEnd;
                s.name = expectVariable();
            } else if (isWord("url")) {
                ++position_;
                expectWord("of");
                expectWord("tab");
                s.kind = Statement::Kind::setTabURL;
                s.expressions.push_back(unary());
                expectWord("of");
                expectWord("window");
                s.expressions.push_back(unary());
            } else {
                s.kind = Statement::Kind::set;
                s.name = expectVariable();
            }
            expectWord("to");
            s.expressions.push_back(expression());
        } else if (isWord("close")) {
            ++position_;
            expectWord("window");
            s.kind = Statement::Kind::closeWindow;
            s.expressions.push_back(unary());
        } else if (isWord("return")) {
            ++position_;
            s.kind = Statement::Kind::returnValue;
            s.expressions.push_back(expression());
        } else {
            fail("a statement");
        }
        return s;
    }

    Expression condition() {
        if (isWord("application")) {
            ++position_;
            expectWord("id");
            Expression e;
            e.kind = Expression::Kind::isRunning;
            e.text = expectText();
            expectWord("is");
            expectWord("running");
            return e;
        }
        return expression();
    }

    Expression expression() {
        Nesting nested(*this);
        Expression left = additive();
        if (!isWord("is"))
            return left;
        ++position_;
        Expression e;
        e.kind = Expression::Kind::equals;
        e.operands.push_back(std::move(left));
        e.operands.push_back(additive());
        return e;
    }

    Expression additive() {
        Expression left = unary();
        while (isSymbol("+") || isSymbol("-")) {
            Expression e;
            e.kind = peek().text == "+" ? Expression::Kind::add : Expression::Kind::subtract;
            ++position_;
            e.operands.push_back(std::move(left));
            e.operands.push_back(unary());
            left = std::move(e);
        }
        return left;
    }

    Expression unary() {
        if (isSymbol("-")) {
            Nesting nested(*this);
            ++position_;
            Expression e;
            e.kind = Expression::Kind::negate;
            e.operands.push_back(unary());
            return e;
        }
        return primary();
    }

    Expression windowOperand(Expression::Kind kind) {
        expectWord("of");
        expectWord("window");
        Expression e;
        e.kind = kind;
        e.operands.push_back(unary());
        return e;
    }

    Expression primary() {
        const Token& token = peek();
        Expression e;
        if (token.kind == Token::Kind::integer) {
            e.kind = Expression::Kind::integer;
            e.number = token.number;
            ++position_;
        } else if (token.kind == Token::Kind::text) {
            e.kind = Expression::Kind::text;
            e.text = token.text;
            ++position_;
        } else if (isSymbol("{")) {
            ++position_;
            expectSymbol("}");
            e.kind = Expression::Kind::emptyList;
        } else if (isSymbol("(")) {
            ++position_;
            e = expression();
            expectSymbol(")");
        } else if (isWord("count")) {
            ++position_;
            expectWord("of");
            expectWord("windows");
            e.kind = Expression::Kind::countWindows;
        } else if (isWord("url")) {
            ++position_;
            expectWord("of");
            if (isWord("every")) {
                ++position_;
                expectWord("tab");
                return windowOperand(Expression::Kind::everyTabURL);
            }
            expectWord("tab");
            Expression tab = unary();
            e = windowOperand(Expression::Kind::tabURL);
            e.operands.insert(e.operands.begin(), std::move(tab));
        } else if (isWord("mode")) {
            ++position_;
            return windowOperand(Expression::Kind::windowMode);
        } else if (isWord("incognito")) {
            ++position_;
            return windowOperand(Expression::Kind::windowIncognito);
        } else if (token.kind == Token::Kind::word && !reservedWords.contains(token.text)) {
            e.kind = Expression::Kind::variable;
            e.text = token.text;
            ++position_;
        } else {
            fail("an expression");
        }
        return e;
    }

    // Bounds how deep blocks and expressions nest, so no text can exhaust
    // the stack of the thread that compiles it.
    static constexpr int maxNesting = 64;
    struct Nesting {
        explicit Nesting(Parser& parser) : parser_(parser) {
            if (++parser_.nesting_ > maxNesting)
                throw SyntaxError{"The script nests too deeply."};
        }
        ~Nesting() { --parser_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        Parser& parser_;
    };

    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    int nesting_ = 0;
};

// An error that ends the script unless a try catches it.
struct ScriptFailure {
    int number;
    std::string message;
};

class Runner {
  public:
    Runner(BrowserModel& browsers, const Clock& clock) : browsers_(browsers), clock_(clock) {}

    // True when a return ended the block; the value is then in result.
    bool block(const std::vector<Statement>& statements) {
        for (const auto& s : statements) {
            if (statement(s))
                return true;
        }
        return false;
    }

    std::optional<ScriptValue> result;

  private:
    // A read of one tab's address that a following change of the same tab
    // must still find, so the browser replaces it only if nothing moved on.
    struct Expected {
        std::int64_t window;
        std::int64_t tab;
        std::string url;
    };

    bool statement(const Statement& s) {
        switch (s.kind) {
        case Statement::Kind::timeout: {
            // Each call to the browser within may take this long; one that
            // answers later fails the script as timed out, although what it
            // asked for may have happened. The model's own deadline ends the
            // calls that never answer.
            const std::int64_t seconds =
                std::clamp<std::int64_t>(integer(evaluate(s.expressions[0])), 0, 86400);
            auto outer = std::exchange(timeout_, std::chrono::seconds(seconds));
            try {
                const bool returned = block(s.body);
                timeout_ = outer;
                return returned;
            } catch (const ScriptFailure&) {
                timeout_ = outer;
                throw;
            }
        }
        case Statement::Kind::ifThen:
            return ifThen(s);
        case Statement::Kind::tell: {
            auto outerTarget = std::exchange(target_, s.name);
            auto outerWindows = std::exchange(windows_, std::nullopt);
            try {
                const bool returned = block(s.body);
                target_ = std::move(outerTarget);
                windows_ = std::move(outerWindows);
                return returned;
            } catch (const ScriptFailure&) {
                target_ = std::move(outerTarget);
                windows_ = std::move(outerWindows);
                throw;
            }
        }
        case Statement::Kind::repeat:
            return repeat(s);
        case Statement::Kind::tryBlock:
            try {
                return block(s.body);
            } catch (const ScriptFailure&) {
                return block(s.onError);
            }
        case Statement::Kind::set:
            variables_[s.name] = evaluate(s.expressions[0]);
            return false;
        case Statement::Kind::setEnd: {
            auto found = variables_.find(s.name);
            if (found == variables_.end())
                throw ScriptFailure{ScriptError::undefinedVariable,
                                    "The variable " + s.name + " is not defined."};
            if (found->second.kind != ScriptValue::Kind::list)
                throw ScriptFailure{ScriptError::coercion, "Can't add an item to the end of " + s.name + "."};
            ScriptValue item = evaluate(s.expressions[0]);
            variables_[s.name].items.push_back(std::move(item));
            return false;
        }
        case Statement::Kind::setTabURL:
            setTabURL(s);
            return false;
        case Statement::Kind::closeWindow: {
            const std::int64_t index = integer(evaluate(s.expressions[0]));
            const BrowserWindow& window = windowAt(index);
            const std::int64_t id = window.id;
            windows_.reset();
            call([&] { browsers_.closeWindow(*target_, id); });
            return false;
        }
        case Statement::Kind::returnValue:
            result = evaluate(s.expressions[0]);
            return true;
        }
        return false;
    }

    bool ifThen(const Statement& s) {
        const Expression& condition = s.expressions[0];
        std::optional<Expected> expected;
        bool holds = false;
        if (condition.kind == Expression::Kind::equals &&
            condition.operands[0].kind == Expression::Kind::tabURL) {
            const Expression& read = condition.operands[0];
            const std::int64_t tab = integer(evaluate(read.operands[0]));
            const std::int64_t window = integer(evaluate(read.operands[1]));
            ScriptValue url = ScriptValue::ofText(tabURL(window, tab));
            ScriptValue other = evaluate(condition.operands[1]);
            holds = url == other;
            expected = Expected{window, tab, url.text};
        } else {
            holds = boolean(evaluate(condition));
        }
        if (!holds)
            return false;
        auto outer = std::exchange(expected_, expected);
        try {
            const bool returned = block(s.body);
            expected_ = std::move(outer);
            return returned;
        } catch (const ScriptFailure&) {
            expected_ = std::move(outer);
            throw;
        }
    }

    bool repeat(const Statement& s) {
        const std::int64_t from = integer(evaluate(s.expressions[0]));
        const std::int64_t to = integer(evaluate(s.expressions[1]));
        const std::int64_t by = s.expressions.size() > 2 ? integer(evaluate(s.expressions[2])) : 1;
        if (by == 0)
            throw ScriptFailure{ScriptError::coercion, "A repeat can't count by 0."};
        for (std::int64_t i = from; by > 0 ? i <= to : i >= to;) {
            variables_[s.name] = ScriptValue::ofInteger(i);
            if (block(s.body))
                return true;
            if ((by > 0 && i > std::numeric_limits<std::int64_t>::max() - by) ||
                (by < 0 && i < std::numeric_limits<std::int64_t>::min() - by))
                break;
            i += by;
        }
        return false;
    }

    void setTabURL(const Statement& s) {
        const std::int64_t tab = integer(evaluate(s.expressions[0]));
        const std::int64_t window = integer(evaluate(s.expressions[1]));
        const std::string newURL = text(evaluate(s.expressions[2]));
        const std::string expected = expected_ && expected_->window == window && expected_->tab == tab
                                         ? expected_->url
                                         : tabURL(window, tab);
        const std::int64_t id = windowAt(window).id;
        windows_.reset();
        call([&] { browsers_.setTabURL(*target_, id, static_cast<int>(tab - 1), expected, newURL); });
    }

    ScriptValue evaluate(const Expression& e) {
        switch (e.kind) {
        case Expression::Kind::integer:
            return ScriptValue::ofInteger(e.number);
        case Expression::Kind::text:
            return ScriptValue::ofText(e.text);
        case Expression::Kind::emptyList:
            return ScriptValue::ofList();
        case Expression::Kind::variable: {
            auto found = variables_.find(e.text);
            if (found == variables_.end())
                throw ScriptFailure{ScriptError::undefinedVariable,
                                    "The variable " + e.text + " is not defined."};
            return found->second;
        }
        case Expression::Kind::add:
        case Expression::Kind::subtract: {
            const std::int64_t a = integer(evaluate(e.operands[0]));
            const std::int64_t b = integer(evaluate(e.operands[1]));
            std::int64_t sum = 0;
            const bool overflow = e.kind == Expression::Kind::add ? __builtin_add_overflow(a, b, &sum)
                                                                  : __builtin_sub_overflow(a, b, &sum);
            if (overflow)
                throw ScriptFailure{ScriptError::coercion, "The result of a sum is too large."};
            return ScriptValue::ofInteger(sum);
        }
        case Expression::Kind::negate: {
            const std::int64_t a = integer(evaluate(e.operands[0]));
            if (a == std::numeric_limits<std::int64_t>::min())
                throw ScriptFailure{ScriptError::coercion, "The result of a sum is too large."};
            return ScriptValue::ofInteger(-a);
        }
        case Expression::Kind::equals:
            return ScriptValue::ofBoolean(evaluate(e.operands[0]) == evaluate(e.operands[1]));
        case Expression::Kind::isRunning:
            return ScriptValue::ofBoolean(call([&] { return browsers_.isRunning(e.text); }));
        case Expression::Kind::countWindows:
            return ScriptValue::ofInteger(static_cast<std::int64_t>(windows().size()));
        case Expression::Kind::everyTabURL: {
            std::vector<ScriptValue> urls;
            for (const auto& url : windowAt(integer(evaluate(e.operands[0]))).tabURLs)
                urls.push_back(ScriptValue::ofText(url));
            return ScriptValue::ofList(std::move(urls));
        }
        case Expression::Kind::tabURL: {
            const std::int64_t tab = integer(evaluate(e.operands[0]));
            return ScriptValue::ofText(tabURL(integer(evaluate(e.operands[1])), tab));
        }
        case Expression::Kind::windowMode:
            return ScriptValue::ofText(windowAt(integer(evaluate(e.operands[0]))).mode);
        case Expression::Kind::windowIncognito:
            return ScriptValue::ofBoolean(windowAt(integer(evaluate(e.operands[0]))).incognito);
        }
        throw ScriptFailure{ScriptError::failed, "An expression can't be evaluated."};
    }

    static std::int64_t integer(const ScriptValue& value) {
        if (value.kind != ScriptValue::Kind::integer)
            throw ScriptFailure{ScriptError::coercion, "Can't make a value into type integer."};
        return value.integer;
    }
    static bool boolean(const ScriptValue& value) {
        if (value.kind != ScriptValue::Kind::boolean)
            throw ScriptFailure{ScriptError::coercion, "Can't make a value into type boolean."};
        return value.boolean;
    }
    static std::string text(const ScriptValue& value) {
        if (value.kind != ScriptValue::Kind::text)
            throw ScriptFailure{ScriptError::coercion, "Can't make a value into type text."};
        return value.text;
    }

    // The windows of the browser told, read once and read again after any
    // change to them.
    const std::vector<BrowserWindow>& windows() {
        if (!target_)
            throw ScriptFailure{ScriptError::noSuchObject, "Can't get every window."};
        if (!windows_) {
            const std::string& app = *target_;
            if (!call([&] { return browsers_.isRunning(app); }))
                throw ScriptFailure{ScriptError::notRunning, app + " isn't running."};
            if (!call([&] { return browsers_.isConnected(app); }))
                throw ScriptFailure{ScriptError::notAllowed,
                                    "Not authorized to send Apple events to " + app + "."};
            windows_ = call([&] { return browsers_.windows(app); });
        }
        return *windows_;
    }

    const BrowserWindow& windowAt(std::int64_t index) {
        const auto& all = windows();
        if (index < 1 || index > static_cast<std::int64_t>(all.size()))
            throw ScriptFailure{ScriptError::noSuchObject, "Can't get window " + std::to_string(index) + "."};
        return all[static_cast<std::size_t>(index - 1)];
    }

    std::string tabURL(std::int64_t window, std::int64_t tab) {
        const auto& urls = windowAt(window).tabURLs;
        if (tab < 1 || tab > static_cast<std::int64_t>(urls.size()))
            throw ScriptFailure{ScriptError::noSuchObject, "Can't get tab " + std::to_string(tab) +
                                                               " of window " + std::to_string(window) + "."};
        return urls[static_cast<std::size_t>(tab - 1)];
    }

    template <class F> auto call(F&& f) -> decltype(f()) {
        const Clock::Monotonic started = clock_.monotonicNow();
        auto inTime = [&] {
            if (clock_.monotonicNow() - started > timeout_)
                throw ScriptFailure{ScriptError::timedOut, "AppleEvent timed out."};
        };
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                inTime();
            } else {
                auto answer = f();
                inTime();
                return answer;
            }
        } catch (const BrowserModelError& error) {
            switch (error.failure()) {
            case BrowserFailure::timedOut:
                throw ScriptFailure{ScriptError::timedOut, "AppleEvent timed out."};
            case BrowserFailure::notConnected:
                throw ScriptFailure{ScriptError::notAllowed, error.what()};
            case BrowserFailure::noSuchObject:
                throw ScriptFailure{ScriptError::noSuchObject, error.what()};
            case BrowserFailure::failed:
                break;
            }
            throw ScriptFailure{ScriptError::failed, error.what()};
        } catch (const std::exception& error) {
            throw ScriptFailure{ScriptError::failed, error.what()};
        }
    }

    BrowserModel& browsers_;
    const Clock& clock_;
    // How long one call to a browser may take; a script's own timeout
    // replaces the default of two minutes.
    Clock::Monotonic::duration timeout_ = std::chrono::minutes(2);
    std::map<std::string, ScriptValue> variables_;
    std::optional<std::string> target_;
    std::optional<std::vector<BrowserWindow>> windows_;
    std::optional<Expected> expected_;
};

} // namespace

CompiledScript ScriptEngine::compile(std::string_view source) {
    CompiledScript script;
    try {
        script.statements_ = Parser(tokenize(source)).script();
    } catch (const SyntaxError& error) {
        script.error_ = error.message;
    }
    return script;
}

ScriptResult ScriptEngine::run(const CompiledScript& script) {
    if (!script.compiled())
        return {std::nullopt, ScriptError::syntax, script.syntaxError()};
    Runner runner(browsers_, *clock_);
    try {
        if (runner.block(script.statements_))
            return {std::move(runner.result), std::nullopt, {}};
        return {};
    } catch (const ScriptFailure& failure) {
        return {std::nullopt, failure.number, failure.message};
    }
}

} // namespace halvenmoor
