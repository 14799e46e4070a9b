#pragma once
// The program's own like(), registered on every connection in place of the
// engine's built-in one. Statement texts keep their LIKE; the engine calls this
// function for it. The results are the built-in's exactly: "%" and "_"
// wildcards, the ESCAPE character, case folding of ASCII letters only, "_" as
// one UTF-8 character, NULL for a NULL argument, the same errors for a bad
// escape and an over-long pattern. What differs is the speed of the shape every
// search uses, "%word%": the text is scanned 16 bytes at a time for the word.
struct sqlite3;

namespace lorvik {

// Registers like(pattern, text) and like(pattern, text, escape) on the
// connection. Returns the engine's result code; on a failure the built-in
// stays in place, which gives the same results more slowly.
int RegisterLikeFunction(sqlite3* db);

}  // namespace lorvik
