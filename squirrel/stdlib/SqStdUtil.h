// Small helpers shared by the standard libraries.
#ifndef SQ_STD_UTIL_H_INCLUDED
#define SQ_STD_UTIL_H_INCLUDED

#include "tsq.h"

class CSqStream;
class CSqBlob;

namespace sqstd
{

// Type tags: the stream tag marks the `stream` base class, the others the
// classes that extend it.
extern char StreamTag;
extern char BlobTag;
extern char FileTag;

// Adds one native to the table or class on top of the stack.
void addFunction(TsqVM* v, const char* name, TsqNativeFn fn, TsqInteger nparamscheck,
                 const char* typemask);
// Adds a table of natives (ends with a NULL name) to the table or class on top.
void addFunctions(TsqVM* v, const TsqRegFunction* functions);

// Stores the value on top (popping it) in the registry under key / pushes it
// back (false and nothing pushed if absent).
void storeInRegistry(TsqVM* v, const char* key);
bool pushFromRegistry(TsqVM* v, const char* key);

// Pushes the `stream` base class, creating it on first use.
void pushStreamClass(TsqVM* v);
// The stream object of the instance at idx, or null if it has none.
CSqStream* getStream(TsqVM* v, TsqInteger idx);
CSqBlob* getBlob(TsqVM* v, TsqInteger idx);
// Attaches a stream to the instance at idx, replacing (and deleting) any
// stream it held, so that it is deleted with the instance.
void attachStream(TsqVM* v, TsqInteger idx, CSqStream* stream);

// Text of a key or value as error messages quote it: strings verbatim,
// integers %d, floats %.14g, other values by type name; at most 50 chars.
void describeValue(TsqVM* v, TsqInteger idx, char* out, int size);
// Raw type name as `typeof` spells it for built-in types.
const char* typeName(TsqType type);

} // namespace sqstd

#endif
