// SPDX-License-Identifier: Apache-2.0
// Reading and filling in a text of the modules, for C++ hosts: the C
// interface of text_notation.h (which says what the kit does and what it
// leaves to the host) as a range of pieces and a class to derive from.
//
//   for (const qzlex731::hostkit::TextPiece &p : qzlex731::hostkit::TextPieces(text)) ...
//
//   struct Host : qzlex731::hostkit::RenderHost {
//       int argument(const TextPiece &d, QzHostOutput &out) override { ... qzhost_write(&out, ...) }
//   } host;
//   std::string shown;
//   int status = qzlex731::hostkit::render(text, host, shown);
#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "qzlex731/hostkit/text_notation.h"

namespace qzlex731::hostkit {

using TextPiece = QzHostPiece;

// The pieces of a NUL-terminated text, read as the loop goes; nothing is
// allocated. A NULL text has none.
class TextPieces {
public:
    explicit TextPieces(const char *text) : text_(text) {}

    class iterator {
    public:
        iterator() = default;
        explicit iterator(const char *text) {
            if (qzhost_reader_start(&reader_, text) == QZHOST_TEXT_OK) advance();
        }
        const TextPiece &operator*() const { return piece_; }
        const TextPiece *operator->() const { return &piece_; }
        iterator &operator++() {
            advance();
            return *this;
        }
        bool operator==(const iterator &other) const { return done_ == other.done_; }
        bool operator!=(const iterator &other) const { return !(*this == other); }

    private:
        void advance() { done_ = qzhost_next_piece(&reader_, &piece_) != 1; }
        QzHostReader reader_{};
        TextPiece piece_{};
        bool done_ = true;
    };

    iterator begin() const { return iterator(text_); }
    iterator end() const { return iterator(); }

private:
    const char *text_;
};

// The host's side of a rendering. Each function returns 0 to go on, or
// non-zero to stop (QZHOST_TEXT_CALLBACK_FAILED); the defaults are the C
// kit's: a class prefix and the bare "%1" write nothing, "%n" a newline,
// "%w" nothing.
class RenderHost {
public:
    virtual ~RenderHost() = default;
    virtual int argument(const TextPiece &directive, QzHostOutput &out) = 0;
    virtual int class_prefix(const TextPiece &, QzHostOutput &) { return 0; }
    virtual int bare_one(const TextPiece &, QzHostOutput &) { return 0; }
    virtual int line_break(QzHostOutput &out) { return qzhost_write(&out, "\n", 1); }
    virtual int break_opportunity(QzHostOutput &) { return 0; }

    // The C record that calls this object's functions.
    QzHostRenderCallbacks callbacks() {
        QzHostRenderCallbacks cb{};
        cb.size = sizeof cb;
        cb.context = this;
        cb.argument = [](void *h, const QzHostPiece *p, QzHostOutput *o) {
            return static_cast<RenderHost *>(h)->argument(*p, *o);
        };
        cb.class_prefix = [](void *h, const QzHostPiece *p, QzHostOutput *o) {
            return static_cast<RenderHost *>(h)->class_prefix(*p, *o);
        };
        cb.bare_one = [](void *h, const QzHostPiece *p, QzHostOutput *o) {
            return static_cast<RenderHost *>(h)->bare_one(*p, *o);
        };
        cb.line_break = [](void *h, QzHostOutput *o) { return static_cast<RenderHost *>(h)->line_break(*o); };
        cb.break_opportunity = [](void *h, QzHostOutput *o) {
            return static_cast<RenderHost *>(h)->break_opportunity(*o);
        };
        return cb;
    }
};

// Renders `text` into `buffer` of `size` bytes, as qzhost_render does.
inline int render(const char *text, RenderHost &host, char *buffer, std::size_t size,
                  QzHostRendered *rendered = nullptr) {
    const QzHostRenderCallbacks cb = host.callbacks();
    return qzhost_render(text, &cb, buffer, size, rendered);
}

// Appends the rendering of `text` to `out`; throws std::bad_alloc when the
// string cannot grow. Returns a QzHostTextStatus.
inline int render(const char *text, RenderHost &host, std::string &out, QzHostRendered *rendered = nullptr) {
    struct Sink {
        std::string &out;
        bool out_of_memory = false;
    } sink{out};
    const QzHostRenderCallbacks cb = host.callbacks();
    const int status = qzhost_render_to(
        text, &cb,
        [](void *s, const char *bytes, std::size_t length) {
            auto &to = *static_cast<Sink *>(s);
            try {
                to.out.append(bytes, length);
                return 0;
            } catch (const std::bad_alloc &) {
                to.out_of_memory = true;
                return 1;
            }
        },
        &sink, rendered);
    if (sink.out_of_memory) throw std::bad_alloc();
    return status;
}

} // namespace qzlex731::hostkit
