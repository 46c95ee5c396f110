#pragma once
// Full-text tokens worked out before the insert that needs them.
//
// FTS5 splits an inserted text into tokens inside the INSERT statement, on the one thread that writes. A
// synchronisation of many pages instead has the thread pool split the texts with the same tokenizer (the
// built-in "unicode61" with the index's arguments), and on its writing connection a tokenizer of the same
// name hands those tokens to FTS5 in place of splitting the text again. A text whose tokens were not
// prepared, or that is not byte for byte the text they were prepared from, is split there as before, so the
// index gets exactly the entries it would get without this.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Fts5Tokenizer;

namespace velumo {

namespace kit::sql {
class Database;
}

// The tokens of one text, in the order the tokenizer gives them.
class FtsTokens {
public:
    bool isPrepared() const { return m_prepared; }

private:
    friend class FtsTokenizer;
    struct Token {
        int start = 0; // byte offsets in the text
        int end = 0;
        int flags = 0;
        uint32_t size = 0; // of the token's bytes in m_bytes, one token after another
    };
    QByteArray m_text;   // the text they were made from
    std::string m_bytes;
    std::vector<Token> m_tokens;
    bool m_prepared = false;
};

class FtsTokenizer {
public:
    // `arguments`: the tokenizer arguments of the full-text table ("remove_diacritics", "2").
    explicit FtsTokenizer(QList<QByteArray> arguments);
    ~FtsTokenizer();
    FtsTokenizer(const FtsTokenizer&) = delete;
    FtsTokenizer& operator=(const FtsTokenizer&) = delete;

    // Puts the replaying tokenizer in place of "unicode61" on `db`, which must not have used its full-text
    // table yet and must be closed before this object goes. Throws SqlException.
    void install(kit::sql::Database& db);

    // On any thread, once installed: the tokens of the UTF-8 `text` as a document. Not prepared when the
    // tokenizer fails (the insert then splits the text itself).
    FtsTokens tokenize(const QByteArray& text) const;

    // On the writing thread: the tokens of the texts the next statements insert, until cleared with none.
    void expect(const FtsTokens* first, const FtsTokens* second);

    // Texts whose prepared tokens were handed to FTS5.
    qint64 replayed() const { return m_replayed; }

private:
    struct Instance;
    struct Real;
    static int create(void* self, const char** arguments, int count, Fts5Tokenizer** out);
    static void destroy(Fts5Tokenizer* tokenizer);
    static int split(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int size,
                     int (*token)(void*, int, const char*, int, int, int));
    const FtsTokens* expected(const char* text, int size) const;

    QList<QByteArray> m_arguments;
    std::vector<const char*> m_argumentTexts;
    std::unique_ptr<Real> m_real;
    const FtsTokens* m_expected[2] = {nullptr, nullptr};
    qint64 m_replayed = 0;
};

} // namespace velumo
