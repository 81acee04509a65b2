/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Reading and filling in a text of the modules, for C hosts (C99 or later,
 * or C++). The kit reads the directive notation (docs/text-notation.md)
 * and hands every piece to the host; it decides no directive's meaning.
 * What a width counts, what the at sign and a class prefix produce, which
 * C type each argument has: those stay the host's formatter's.
 *
 * What the texts themselves tell: every byte outside a directive is the
 * text's own (the blank after most "%n" too: a line break replaces the
 * "%n" alone). A star form takes two arguments: in plain form the next two
 * in turn, in numbered form "%@#A*#Bs" argument A (the piece's `argument`)
 * and B (its `star_argument`, written after the star); which of them holds
 * what is the host's contract with its callers. docs/text-notation.md says
 * what each directive's argument holds in the English texts.
 *
 * Reading a text into pieces:
 *
 *   QzHostReader r;
 *   QzHostPiece p;
 *   qzhost_reader_start(&r, text);
 *   while (qzhost_next_piece(&r, &p) == 1) ... p.kind, p.argument ...
 *
 * Filling one in: the kit writes the literal runs, calls the host for each
 * argument directive and class prefix, writes a line break for "%n" and
 * nothing for the break mark "%w" unless the host says otherwise.
 *
 *   static int argument(void *args, const QzHostPiece *d, QzHostOutput *out) {
 *       return qzhost_write_string(out, ((const char **)args)[d->argument - 1]);
 *   }
 *   QzHostRenderCallbacks cb = QZHOST_RENDER_CALLBACKS_INIT;
 *   cb.context = args;
 *   cb.argument = argument;
 *   QzHostRendered done;
 *   if (qzhost_render(text, &cb, buffer, sizeof buffer, &done) == QZHOST_TEXT_OK
 *       && done.needed < sizeof buffer) puts(buffer);
 *
 * Every function is reentrant and allocates nothing; the kit reads a text
 * up to its terminating NUL and never past it, whatever its length and
 * whatever bytes it holds.
 */
#ifndef QZLEX731_HOSTKIT_TEXT_NOTATION_H
#define QZLEX731_HOSTKIT_TEXT_NOTATION_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the functions below return. */
typedef enum QzHostTextStatus {
    QZHOST_TEXT_OK = 0,
    /* A pointer the function does not take as NULL was NULL: the text, the
     * reader, the piece, the callback record, the sink, or the buffer
     * while its size is not 0. Nothing was read or called; a buffer that
     * can take one is terminated. */
    QZHOST_TEXT_NULL_ARGUMENT = -1,
    /* The callback record's size is smaller than the first record's
     * (QZHOST_RENDER_CALLBACKS_FIRST_SIZE): it was not set. */
    QZHOST_TEXT_BAD_RECORD = -2,
    /* A percent sign that begins no directive of the notation: not a text
     * of these modules, or a damaged one. Rendering stops there. */
    QZHOST_TEXT_NOT_WELL_FORMED = -3,
    /* The text has an argument directive and the record no argument
     * function. */
    QZHOST_TEXT_NO_ARGUMENT_FUNCTION = -4,
    /* A function of the host's returned non-zero; rendering stopped. */
    QZHOST_TEXT_CALLBACK_FAILED = -5,
    /* The sink returned non-zero; rendering stopped. */
    QZHOST_TEXT_SINK_FAILED = -6
} QzHostTextStatus;

typedef enum QzHostPieceKind {
    QZHOST_PIECE_END = 0,         /* the text's end (its NUL) */
    QZHOST_PIECE_LITERAL = 1,     /* a run of the text's own bytes, unchanged; no percent sign in it */
    QZHOST_PIECE_ARGUMENT = 2,    /* an argument directive: "%s", "%#2,31b", "%@*s" ... */
    QZHOST_PIECE_LINE_BREAK = 3,  /* "%n" */
    QZHOST_PIECE_CLASS_PREFIX = 4, /* "%1z", "%2z", "%3z" */
    QZHOST_PIECE_BARE_ONE = 5,    /* "%1" with no letter, digit or point after it */
    QZHOST_PIECE_BREAK_MARK = 6,  /* "%w": the host may break the line here */
    QZHOST_PIECE_NOT_WELL_FORMED = 7 /* a percent sign that begins no directive */
} QzHostPieceKind;

/* One piece of a text. `offset` and `length` give its bytes in the text
 * (text + offset); the other members say what the kit read in them. */
typedef struct QzHostPiece {
    QzHostPieceKind kind;
    size_t offset;
    size_t length;

    /* Argument directives. Argument numbers count from 1 over the
     * arguments of the text. A numbered form ("%#3s", "%@#1*#2s") names
     * its own; a plain form ("%s", "%@*s") takes the next in turn, counted
     * in reading order over the plain forms before it. */
    int argument;      /* the first argument it takes */
    int star_argument; /* a star form's second argument, the one written
                          after the star ("%@#1*#2s": 2); 0 for the rest */
    int numbered;      /* 1 for a numbered form, else 0 */
    int at_sign;       /* 1 where "@" stands after the percent sign */
    int star;          /* 1 for a star form: it takes two arguments */
    int width;         /* the digits before any point ("%31b": 31); -1 for
                          none; beyond INT_MAX reads as INT_MAX */
    int precision;     /* the digits after the point ("%.31s": 31); -1 for none */
    char size_letter;  /* 'l' ("%@ld", "%@ll": the first l), or 0 */
    char conversion;   /* the conversion letter: 's', 'd', 'b' or 'l' */

    int class_digit;   /* class prefixes: 1, 2 or 3; else 0 */

    /* QZHOST_PIECE_NOT_WELL_FORMED: why, one English sentence of the kit's
     * own, valid for the life of the program; else NULL. Such a piece is
     * the percent sign alone: the bytes after it are read on as pieces. */
    const char *problem;
} QzHostPiece;

/* The reader's state, kept by the host (on its stack, say): nothing else
 * is held anywhere. Its members are the kit's. */
typedef struct QzHostReader {
    const char *text;
    size_t position;
    int next_plain_argument;
} QzHostReader;

/* Starts reading `text` (NUL-terminated). QZHOST_TEXT_NULL_ARGUMENT for a
 * NULL reader or text; a reader started on a NULL text gives no piece. */
int qzhost_reader_start(QzHostReader *reader, const char *text);

/* The next piece into `piece`: 1 when there was one, 0 at the end of the
 * text (the piece then has kind QZHOST_PIECE_END and the text's length as
 * its offset), QZHOST_TEXT_NULL_ARGUMENT for a NULL reader, piece or text.
 * Pieces follow one another without a gap: their bytes are the text's. */
int qzhost_next_piece(QzHostReader *reader, QzHostPiece *piece);

/* Where the host's functions write what a directive produces. The kit's
 * object, valid only during the call it is handed to. */
typedef struct QzHostOutput QzHostOutput;

/* Appends `length` bytes (none for NULL `bytes`). Returns 0, or non-zero
 * once a sink has failed (return it from the function that called this:
 * rendering stops). Into a buffer it never fails: what does not fit is
 * counted, not written. */
int qzhost_write(QzHostOutput *out, const char *bytes, size_t length);
/* qzhost_write of a NUL-terminated string; a NULL string writes nothing. */
int qzhost_write_string(QzHostOutput *out, const char *string);

/*
 * The host's functions for rendering. The record is part of the kit's
 * binary interface and only ever grows:
 *
 *   RULE: a new member is only ever added at the end of this record; no
 *   member is ever removed, moved or changed in type. `size` tells the kit
 *   how far the host's record goes, and a member beyond it is read as
 *   NULL. Start from QZHOST_RENDER_CALLBACKS_INIT (the size set, every
 *   member NULL), then set the members you use.
 *
 * Each function returns 0 to go on, or non-zero to stop rendering with
 * QZHOST_TEXT_CALLBACK_FAILED (its value is kept in QzHostRendered). They
 * are called in the text's order, on the thread that renders.
 */
typedef struct QzHostRenderCallbacks {
    size_t size;   /* sizeof(QzHostRenderCallbacks) as the host was built */
    void *context; /* passed to every function; the host's */
    /* An argument directive: write what it produces. Needed only for a
     * text that has one. */
    int (*argument)(void *context, const QzHostPiece *directive, QzHostOutput *out);
    /* A class prefix ("%2z"); NULL writes nothing. */
    int (*class_prefix)(void *context, const QzHostPiece *prefix, QzHostOutput *out);
    /* The bare "%1"; NULL writes nothing. */
    int (*bare_one)(void *context, const QzHostPiece *piece, QzHostOutput *out);
    /* "%n"; NULL writes one newline ("\n"). */
    int (*line_break)(void *context, QzHostOutput *out);
    /* The break mark "%w"; NULL writes nothing. */
    int (*break_opportunity)(void *context, QzHostOutput *out);
} QzHostRenderCallbacks;

/* The record as the host's compiler sees it, every member NULL. */
#define QZHOST_RENDER_CALLBACKS_INIT {sizeof(QzHostRenderCallbacks), NULL, NULL, NULL, NULL, NULL, NULL}

/* The size of the record's first version: every later record is larger. */
#define QZHOST_RENDER_CALLBACKS_FIRST_SIZE \
    (offsetof(QzHostRenderCallbacks, break_opportunity) + sizeof(int (*)(void *, QzHostOutput *)))

/* What a rendering did. */
typedef struct QzHostRendered {
    /* The bytes the output takes without its NUL: the whole rendering
     * after success, whether or not the buffer held it; up to where it
     * stopped after a failure. Saturates at SIZE_MAX. */
    size_t needed;
    /* Where rendering stopped: the offset of the piece that failed, or the
     * text's length after success. */
    size_t offset;
    /* The non-zero value the host's function or sink returned, else 0. */
    int callback_status;
} QzHostRendered;

/* Renders `text` into `buffer` of `size` bytes, as snprintf does: it never
 * writes more than `size` bytes, always ends them with a NUL when `size` is
 * not 0 (a cut may fall inside a UTF-8 character: size the buffer from
 * `needed`), and reports in `rendered` (which may be NULL) the size the
 * whole output needs; a buffer of `needed` + 1 bytes takes it. `buffer`
 * may be NULL only when `size` is 0 (to ask for the size). Returns a
 * QzHostTextStatus; the output is cut short, never wrong, on a failure. */
int qzhost_render(const char *text, const QzHostRenderCallbacks *callbacks, char *buffer, size_t size,
                  QzHostRendered *rendered);

/* Receives the output in pieces, in order; returns 0, or non-zero to stop. */
typedef int (*QzHostSink)(void *sink_context, const char *bytes, size_t length);

/* Renders `text` to `sink` (no NUL is written). Returns a QzHostTextStatus;
 * `rendered` (which may be NULL) counts the bytes handed to the sink. */
int qzhost_render_to(const char *text, const QzHostRenderCallbacks *callbacks, QzHostSink sink,
                     void *sink_context, QzHostRendered *rendered);

/* A short English name of a QzHostTextStatus ("not well-formed"). */
const char *qzhost_text_status_name(int status);

#ifdef __cplusplus
}
#endif

#endif
