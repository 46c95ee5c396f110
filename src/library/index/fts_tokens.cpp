/*
 * Puts a replaying tokenizer in the place of FTS5's unicode61 on one connection. install keeps the
 * built-in functions in m_real and registers create, destroy and split under the same name.
 * tokenize runs the built-in functions ahead of time and stores their tokens; expect names up to
 * two such results; split passes the stored tokens on when FTS5 hands it one of those texts, and
 * otherwise calls the built-in tokenizer. install has to come first, since tokenize gives
 * unprepared tokens without it.
 */
#include "library/index/fts_tokens.h"

#include "kit/sql/database.h"

#include "sqlite3.h"

#include <cstring>

namespace velumo {

using kit::sql::Database;
using kit::sql::SqlException;

// The built-in tokenizer as FTS5 hands it out: plain functions, whose instances may be used on any thread.
struct FtsTokenizer::Real {
    fts5_tokenizer functions{};
    void* userData = nullptr;
};

// One instance of the replaying tokenizer, made by FTS5 for the table on the writing connection.
struct FtsTokenizer::Instance {
    FtsTokenizer* owner = nullptr;
    Fts5Tokenizer* real = nullptr;
    // Kept in the instance, so that destroy needs nothing from the owner.
    void (*deleteReal)(Fts5Tokenizer*) = nullptr;
    bool replays = false; // made with the arguments the tokens are prepared with
};

namespace {

// FTS5 hands out its API through a bound pointer: the SELECT writes it to api. The type name
// "fts5_api_ptr" has to match exactly. The result stays null when the statement cannot be
// prepared, as without FTS5.
fts5_api* fts5Api(Database& db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

// A tokenizer instance of the built-in functions, deleted with its scope.
class RealInstance {
public:
    RealInstance(const fts5_tokenizer& functions, void* userData, const char** arguments, int count)
        : m_functions(functions)
    {
        // Reset on failure, so that get() reports it as null and the destructor deletes nothing.
        if (m_functions.xCreate(userData, arguments, count, &m_instance) != SQLITE_OK)
            m_instance = nullptr;
    }
    ~RealInstance()
    {
        if (m_instance)
            m_functions.xDelete(m_instance);
    }
    RealInstance(const RealInstance&) = delete;
    RealInstance& operator=(const RealInstance&) = delete;

    Fts5Tokenizer* get() const { return m_instance; }

private:
    // A reference, so the functions have to outlive the instance.
    const fts5_tokenizer& m_functions;
    Fts5Tokenizer* m_instance = nullptr;
};

} // namespace

FtsTokenizer::FtsTokenizer(QList<QByteArray> arguments) : m_arguments(std::move(arguments))
{
    // The pointers lead into the bytes held by m_arguments, which therefore must not change
    // afterwards.
    for (const QByteArray& argument : std::as_const(m_arguments))
        m_argumentTexts.push_back(argument.constData());
}

FtsTokenizer::~FtsTokenizer() = default;

void FtsTokenizer::install(Database& db)
{
    fts5_api* api = fts5Api(db);
    auto real = std::make_unique<Real>();
    // The lookup has to come before the registration below: once the name is taken over, it would
    // find the replaying tokenizer instead of the built-in one.
    if (!api || api->xFindTokenizer(api, "unicode61", &real->userData, &real->functions) != SQLITE_OK)
        throw SqlException(QStringLiteral("the full-text tokenizer is missing on the database %1").arg(db.path()), 0);
    // Set before the registration, because create reads m_real as soon as FTS5 makes an instance.
    m_real = std::move(real);
    fts5_tokenizer replaying{&FtsTokenizer::create, &FtsTokenizer::destroy, &FtsTokenizer::split};
    // FTS5 keeps `this` as a plain pointer and gets no function to release it, so this object has
    // to outlive its use by the connection.
    const int code = api->xCreateTokenizer(api, "unicode61", this, &replaying, nullptr);
    if (code != SQLITE_OK)
        db.fail(code, QStringLiteral("installing the full-text tokenizer"));
}

FtsTokens FtsTokenizer::tokenize(const QByteArray& text) const
{
    FtsTokens tokens;
    if (!m_real)
        return tokens;
    // A fresh instance for each call, so no tokenizer state is shared between calls.
    const RealInstance instance(m_real->functions, m_real->userData,
                                const_cast<const char**>(m_argumentTexts.data()), int(m_argumentTexts.size()));
    if (!instance.get())
        return tokens;
    tokens.m_text = text;
    // A guess of one token per six bytes, 100 for a text of 600; more tokens simply make the
    // vector grow.
    tokens.m_tokens.reserve(size_t(text.size() / 6));
    tokens.m_bytes.reserve(size_t(text.size()));
    const auto add = [](void* context, int flags, const char* token, int size, int start, int end) {
        auto& prepared = *static_cast<FtsTokens*>(context);
        // The token's bytes are copied, since they are valid just during this call. They lie end
        // to end in m_bytes, without separators.
        prepared.m_bytes.append(token, size_t(size));
        // The size is stored apart from start and end, which are offsets in the source text:
        // folding can change the length, as when a two-byte "é" becomes a one-byte "e".
        prepared.m_tokens.push_back({start, end, flags, uint32_t(size)});
        return SQLITE_OK;
    };
    const int code = m_real->functions.xTokenize(instance.get(), &tokens, FTS5_TOKENIZE_DOCUMENT, text.constData(),
                                                 int(text.size()), add);
    tokens.m_prepared = code == SQLITE_OK;
    // Tokens gathered before an error are dropped, so a partial result is never replayed.
    if (!tokens.m_prepared)
        tokens = FtsTokens();
    return tokens;
}

// Keeps the bare pointers: both results must stay alive and in place until the next call replaces
// them. A null stands for no text.
void FtsTokenizer::expect(const FtsTokens* first, const FtsTokens* second)
{
    m_expected[0] = first;
    m_expected[1] = second;
}

const FtsTokens* FtsTokenizer::expected(const char* text, int size) const
{
    for (const FtsTokens* tokens : m_expected) {
        // The whole text is compared, not just its size, so a different text of equal length is
        // not given these tokens. An empty text skips memcmp, as its pointer may be null.
        if (tokens && tokens->m_prepared && tokens->m_text.size() == size
            && (size == 0 || std::memcmp(tokens->m_text.constData(), text, size_t(size)) == 0))
            return tokens;
    }
    return nullptr;
}

int FtsTokenizer::create(void* self, const char** arguments, int count, Fts5Tokenizer** out)
{
    auto* owner = static_cast<FtsTokenizer*>(self);
    auto instance = std::make_unique<Instance>();
    instance->owner = owner;
    // On failure the unique_ptr frees the wrapper, and FTS5 gets the error code.
    const int code = owner->m_real->functions.xCreate(owner->m_real->userData, arguments, count, &instance->real);
    if (code != SQLITE_OK)
        return code;
    instance->deleteReal = owner->m_real->functions.xDelete;
    // Tokens depend on the tokenizer's arguments, so a table made with a different count or value
    // goes through the built-in tokenizer.
    instance->replays = count == int(owner->m_arguments.size());
    for (int i = 0; instance->replays && i < count; ++i)
        instance->replays = owner->m_arguments.at(i) == arguments[i];
    *out = reinterpret_cast<Fts5Tokenizer*>(instance.release());
    return SQLITE_OK;
}

void FtsTokenizer::destroy(Fts5Tokenizer* tokenizer)
{
    auto* instance = reinterpret_cast<Instance*>(tokenizer);
    // The inner tokenizer goes first, while the wrapper that holds it still exists.
    instance->deleteReal(instance->real);
    delete instance;
}

int FtsTokenizer::split(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int size,
                        int (*token)(void*, int, const char*, int, int, int))
{
    auto* instance = reinterpret_cast<Instance*>(tokenizer);
    FtsTokenizer& owner = *instance->owner;
    const FtsTokens* tokens =
        instance->replays && flags == FTS5_TOKENIZE_DOCUMENT ? owner.expected(text, size) : nullptr;
    // Query texts come with other flags and take this way too, as does any document that was not
    // prepared.
    if (!tokens)
        return owner.m_real->functions.xTokenize(instance->real, context, flags, text, size, token);
    ++owner.m_replayed;
    const char* bytes = tokens->m_bytes.data();
    for (const FtsTokens::Token& each : tokens->m_tokens) {
        const int code = token(context, each.flags, bytes, int(each.size), each.start, each.end);
        // SQLITE_DONE is the callback's request to stop early and counts as success; other codes
        // go back to FTS5.
        if (code != SQLITE_OK)
            return code == SQLITE_DONE ? SQLITE_OK : code;
        // Moves to the next token's bytes: sizes 3 and 5 put the third token at offset 8.
        bytes += each.size;
    }
    return SQLITE_OK;
}

} // namespace velumo
