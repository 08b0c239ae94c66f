/*
 * Replaces find, match, gmatch, gsub and rep in Lua's string table with versions held to a
 * StringBudget that reaches each function as a closure upvalue. A pattern call copies the
 * remaining steps into a MatchState, spends them while Match and DoMatch recurse through the
 * pattern, and writes them back before results are pushed or Lua code is called. All pattern calls
 * draw on the same count, so work adds up across them. Plain searches spend no steps, and rep uses
 * only the limit on the result's size.
 */
#include "scripting/script_strings.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

// The matcher follows the one of the Lua 5.1 string library (MIT licence, Lua.org,
// PUC-Rio) item for item, so patterns match exactly as scripts expect; what it adds is
// the step count and a limit on how deep a pattern may recurse (the stock matcher
// recursed once per optional item and could overflow the C stack).

namespace {

constexpr int kMaxCaptures = 32;  // the language's own limit
// Both markers are stored in Capture::len. They are negative, so they cannot be mistaken for a
// real length, which may be zero.
constexpr int kCapUnfinished = -1;
constexpr int kCapPosition = -2;
// Counts nested Match calls. The first call is depth 1 and each optional item that matches adds
// one, so 199 of them in a row still fit and the 200th fails.
constexpr int kMaxMatchDepth = 200;
constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// rep builds its result from pieces of about this size rather than one copy per repeat.
constexpr std::size_t kRepPiece = 4096;
constexpr std::size_t kShortNeedle = 32;

// Where char is signed, bytes from 128 up would be negative; the cast keeps them usable as indices
// into the class table and in range comparisons.
unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

struct Capture {
  const char* init;
  std::ptrdiff_t len;
};

// The state of one library call. The subject and budget stay fixed, while level and depth are
// reset before each starting position. The steps copy is current only between Reload and Flush; in
// between, the budget itself is out of date.
struct MatchState {
  const char* srcInit;
  const char* srcEnd;
  lua_State* L;
  StringBudget* budget;
  std::int64_t steps;  // the budget's steps left, kept here while matching
  int level;
  int depth;
  Capture capture[kMaxCaptures];
};

// Whatever leaves the matcher (an error, a call into Lua) first hands the count back,
// so no way out refunds the work done.
void Flush(MatchState* ms) {
  ms->budget->stepsLeft = ms->steps;
}

void Reload(MatchState* ms) {
  ms->steps = ms->budget->stepsLeft;
}

// luaL_error leaves by a long jump or an exception and does not come back, which the unreachable
// marker tells the compiler. Callers can therefore go on as if the check had passed.
[[noreturn]] void Fail(MatchState* ms, const char* message) {
  Flush(ms);
  luaL_error(ms->L, "%s", message);
  __builtin_unreachable();
}

[[noreturn]] void OutOfSteps(MatchState* ms) {
  // Leaves the budget at zero, not below. A script that catches the error gains nothing: its next
  // pattern call fails in StartMatch until the budget is refilled.
  ms->steps = 0;
  Flush(ms);
  luaL_error(ms->L, "the pattern functions ran %d steps without yielding", ms->budget->steps);
  __builtin_unreachable();
}

inline void Spend(MatchState* ms, std::int64_t steps) {
  ms->steps -= steps;
  // Spending the last step is allowed: with 5 left, a cost of 5 passes and a cost of 6 raises the
  // error.
  if (ms->steps < 0) OutOfSteps(ms);
}

int CheckCapture(MatchState* ms, int l) {
  // Turns the digit into an index: '1' gives 0, while '0' gives -1 and is refused. A capture still
  // open is refused too, as in "(a%1)".
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished) Fail(ms, "invalid capture index");
  return l;
}

// Searches from the newest capture down, so brackets close innermost first: in "((a)b)" the first
// ')' closes index 1 and the second index 0.
int CaptureToClose(MatchState* ms) {
  int level = ms->level;
  for (level--; level >= 0; level--) {
    if (ms->capture[level].len == kCapUnfinished) return level;
  }
  Fail(ms, "invalid pattern capture");
}

// Returns the position just after one pattern item, where a repetition sign may stand. It also
// checks the item's form, so the matching functions can rely on a complete escape or set.
const char* ClassEnd(MatchState* ms, const char* p) {
  switch (*p++) {
    case kEscape:
      if (*p == '\0') Fail(ms, "malformed pattern (ends with '%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      // The first character is taken before the test for ']', so a ']' right after '[' or '[^' is
      // a member of the set: "[]a]" is one item of four characters.
      do {
        if (*p == '\0') Fail(ms, "malformed pattern (missing ']')");
        if (*(p++) == kEscape && *p != '\0') p++;
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

// Character classes of the "C" locale, from a table: the same classes on every
// player's machine whatever its locale, and no library call per character.
enum ClassBit : unsigned short {
  kAlpha = 1 << 0,
  kCntrl = 1 << 1,
  kDigit = 1 << 2,
  kLower = 1 << 3,
  kPunct = 1 << 4,
  kSpace = 1 << 5,
  kUpper = 1 << 6,
  kXdigit = 1 << 7,
  kZero = 1 << 8,
};

// Filled in at compile time. A byte may carry several bits: 'b' is a letter, lower case and a
// hexadecimal digit. Bytes from 128 up carry none.
struct ClassTable {
  unsigned short bits[256];
  constexpr ClassTable() : bits{} {
    for (int c = 0; c < 256; ++c) {
      unsigned short b = 0;
      const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
      if (lower) b |= kLower | kAlpha;
      if (upper) b |= kUpper | kAlpha;
      if (digit) b |= kDigit | kXdigit;
      if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) b |= kXdigit;
      if (c < 32 || c == 127) b |= kCntrl;
      if (c == ' ' || (c >= '\t' && c <= '\r')) b |= kSpace;
      if (c > 32 && c < 127 && !lower && !upper && !digit) b |= kPunct;
      if (c == 0) b |= kZero;
      bits[c] = b;
    }
  }
};
constexpr ClassTable kClasses;

int AsciiLower(int c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// A lower-case letter names a class and its upper-case form the complement: for %D and 'x' the
// digit bit is missing, so the result is true. Anything that names no class stands for itself, as
// in "%.". c must lie in 0 to 255, since it indexes the table.
bool MatchClass(int c, int cl) {
  unsigned short want;
  switch (AsciiLower(cl)) {
    case 'a':
      want = kAlpha;
      break;
    case 'c':
      want = kCntrl;
      break;
    case 'd':
      want = kDigit;
      break;
    case 'l':
      want = kLower;
      break;
    case 'p':
      want = kPunct;
      break;
    case 's':
      want = kSpace;
      break;
    case 'u':
      want = kUpper;
      break;
    case 'w':
      want = kAlpha | kDigit;
      break;
    case 'x':
      want = kXdigit;
      break;
    case 'z':
      want = kZero;
      break;
    default:
      return cl == c;
  }
  const bool res = (kClasses.bits[c] & want) != 0;
  return (cl >= 'a' && cl <= 'z') ? res : !res;
}

// Expects p on the '[' and ec on the closing ']'. The result for a hit is sig, which '^' turns to
// false, and running off the end gives the opposite.
bool MatchBracketClass(int c, const char* p, const char* ec) {
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == kEscape) {
      p++;
      if (MatchClass(c, Byte(*p))) return sig;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      p += 2;
      if (Byte(*(p - 2)) <= c && c <= Byte(*p)) return sig;
    } else if (Byte(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

bool SingleMatch(int c, const char* p, const char* ep) {
  switch (*p) {
    case '.':
      return true;
    case kEscape:
      return MatchClass(c, Byte(*(p + 1)));
    case '[':
      return MatchBracketClass(c, p, ep - 1);
    default:
      return Byte(*p) == c;
  }
}

const char* Match(MatchState* ms, const char* s, const char* p);

// Counts nesting from the opening character. On "(a(b)c)d" with "%b()" the count goes 1, 2, 1, 0
// and the result points at 'd'. The closing character is tested first, so a pair of equal
// characters ends at the next one found.
const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
  if (*p == '\0' || *(p + 1) == '\0') Fail(ms, "unbalanced pattern");
  if (s >= ms->srcEnd || *s != *p) return nullptr;
  const char* start = s;
  int b = *p;
  int e = *(p + 1);
  int cont = 1;
  while (++s < ms->srcEnd) {
    if (*s == e) {
      if (--cont == 0) {
        Spend(ms, s - start);
        return s + 1;
      }
    } else if (*s == b) {
      cont++;
    }
  }
  Spend(ms, s - start);
  return nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  std::ptrdiff_t i = 0;
  while (s + i < ms->srcEnd && SingleMatch(Byte(*(s + i)), p, ep)) i++;
  // The scan calls no Match, so its length is charged here in one sum; the attempts below pay for
  // themselves.
  Spend(ms, i);
  // Tries the longest repetition first, giving back one character at a time.
  while (i >= 0) {
    const char* res = Match(ms, s + i, ep + 1);
    if (res) return res;
    i--;
  }
  return nullptr;
}

// Tries the rest of the pattern before taking another character, so the shortest repetition wins.
// It loops instead of recursing, so a long run adds no depth, and every round is paid for by its
// Match call.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    const char* res = Match(ms, s, ep + 1);
    if (res) return res;
    if (s < ms->srcEnd && SingleMatch(Byte(*s), p, ep)) {
      s++;
    } else {
      return nullptr;
    }
  }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, int what) {
  int level = ms->level;
  if (level >= kMaxCaptures) Fail(ms, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char* res = Match(ms, s, p);
  // Frees the slot again, so that another attempt from an earlier choice numbers its captures from
  // the same place.
  if (!res) ms->level--;
  return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
  int l = CaptureToClose(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = Match(ms, s, p);
  // Reopens the capture so that it can be closed elsewhere. With "(a*)a" on "aa" it first closes
  // at length 2, the last 'a' then fails, and it closes again at length 1.
  if (!res) ms->capture[l].len = kCapUnfinished;
  return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
  l = CheckCapture(ms, l);
  std::size_t len = static_cast<std::size_t>(ms->capture[l].len);
  Spend(ms, static_cast<std::int64_t>(len));
  // The length is compared first, so memcmp does not read past the subject's end.
  if (static_cast<std::size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
    return s + len;
  return nullptr;
}

// Returns the end of the match, or null. Simple items advance s and p and jump back to init, so a
// long literal needs no recursion; captures and repetitions go through Match and count as depth.
// Each pass costs one step: matching "abc" costs four, one per letter and one for the pattern's
// end.
const char* DoMatch(MatchState* ms, const char* s, const char* p) {
init:
  Spend(ms, 1);
  switch (*p) {
    case '(':
      if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapPosition);
      return StartCapture(ms, s, p + 1, kCapUnfinished);
    case ')':
      return EndCapture(ms, s, p + 1);
    case kEscape:
      switch (*(p + 1)) {
        case 'b':
          s = MatchBalance(ms, s, p + 2);
          if (!s) return nullptr;
          // Skips '%', 'b' and the two delimiters.
          p += 4;
          goto init;
        case 'f': {
          p += 2;
          if (*p != '[') Fail(ms, "missing '[' after '%f' in pattern");
          const char* ep = ClassEnd(ms, p);
          // A frontier consumes nothing: it holds where the character before is outside the set
          // and the current one inside. With "%f[%a]" on " cat" that is offset 1. At the start of
          // the subject a zero byte stands in for the character before.
          char previous = (s == ms->srcInit) ? '\0' : *(s - 1);
          // At the end of the subject this reads the string's terminating zero.
          if (MatchBracketClass(Byte(previous), p, ep - 1) || !MatchBracketClass(Byte(*s), p, ep - 1))
            return nullptr;
          p = ep;
          goto init;
        }
        default:
          if ((kClasses.bits[Byte(*(p + 1))] & kDigit)) {
            s = MatchCapture(ms, s, Byte(*(p + 1)));
            if (!s) return nullptr;
            p += 2;
            goto init;
          }
          goto single;
      }
    case '\0':
      return s;
    case '$':
      // Only a '$' that ends the pattern is an anchor; elsewhere it is an ordinary character.
      if (*(p + 1) == '\0') return (s == ms->srcEnd) ? s : nullptr;
      goto single;
    default:
    single : {
      const char* ep = ClassEnd(ms, p);
      // The end test comes first, so the terminating zero is not matched as a character, not even
      // by '.'.
      bool m = s < ms->srcEnd && SingleMatch(Byte(*s), p, ep);
      switch (*ep) {
        case '?': {
          const char* res;
          // The item is taken first if it fits; when the rest then fails, the pattern goes on
          // without it from the same s.
          if (m && (res = Match(ms, s + 1, ep + 1)) != nullptr) return res;
          p = ep + 1;
          goto init;
        }
        case '*':
          return MaxExpand(ms, s, p, ep);
        case '+':
          // One match is required and already known in m, so the expansion starts at the next
          // character and may add none.
          return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-':
          return MinExpand(ms, s, p, ep);
        default:
          if (!m) return nullptr;
          s++;
          p = ep;
          goto init;
      }
    }
  }
}

const char* Match(MatchState* ms, const char* s, const char* p) {
  // An error raised further down skips the decrement below, which does no harm because depth
  // belongs to a MatchState that the error abandons.
  if (++ms->depth > kMaxMatchDepth) Fail(ms, "pattern too complex");
  const char* res = DoMatch(ms, s, p);
  --ms->depth;
  return res;
}

// Index 0 without any capture means the whole match, which is why "%1" works in a replacement for
// a pattern with no brackets. Errors here do not go through Fail, so callers must have flushed the
// steps already.
void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
  if (i >= ms->level) {
    if (i == 0) {
      lua_pushlstring(ms->L, s, static_cast<std::size_t>(e - s));  // the whole match
    } else {
      luaL_error(ms->L, "invalid capture index");
    }
    return;
  }
  std::ptrdiff_t l = ms->capture[i].len;
  if (l == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
  if (l == kCapPosition) {
    // Position captures are pushed as numbers counted from 1, so one at the subject's start gives
    // 1.
    lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
  } else {
    lua_pushlstring(ms->L, ms->capture[i].init, static_cast<std::size_t>(l));
  }
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
  // find passes a null s, since it has already pushed the positions and wants nothing more when
  // there are no captures; the other callers get the whole match as one value.
  int levels = (ms->level == 0 && s) ? 1 : ms->level;
  luaL_checkstack(ms->L, levels, "too many captures");
  for (int i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
  return levels;
}

StringBudget* BudgetOf(lua_State* L, int upvalue) {
  // The budget is a light userdata: Lua holds just the pointer and does not free it, so the budget
  // must outlive the use of these functions.
  return static_cast<StringBudget*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

void StartMatch(MatchState* ms, lua_State* L, StringBudget* budget, const char* s, std::size_t length) {
  ms->L = L;
  ms->budget = budget;
  ms->srcInit = s;
  ms->srcEnd = s + length;
  ms->depth = 0;
  ms->level = 0;
  Reload(ms);
  if (ms->steps <= 0) OutOfSteps(ms);
}

// A short needle is looked for as the stock library does (its worst case is then
// linear); a long one by the C library's search, linear whatever the needle.
const char* PlainFind(const char* s, std::size_t length, const char* needle, std::size_t needleLength) {
  if (needleLength == 0) return s;
  if (needleLength > length) return nullptr;
  if (needleLength > kShortNeedle) return static_cast<const char*>(memmem(s, length, needle, needleLength));
  // The last place where the needle still fits. With 10 characters and a needle of 3 it is offset
  // 7, and memchr is given only the starting places up to it.
  const char* last = s + (length - needleLength);
  while (s <= last) {
    const void* first = std::memchr(s, needle[0], static_cast<std::size_t>(last - s) + 1);
    if (!first) return nullptr;
    s = static_cast<const char*>(first);
    if (std::memcmp(s + 1, needle + 1, needleLength - 1) == 0) return s;
    s++;
  }
  return nullptr;
}

// Negative positions count from the end: for length 5, -1 becomes 5 and -5 becomes 1. Anything
// further back becomes 0, which FindOrMatch then moves to the start.
std::ptrdiff_t RelativePosition(lua_Integer pos, std::size_t len) {
  if (pos < 0) pos += static_cast<lua_Integer>(len) + 1;
  return pos >= 0 ? static_cast<std::ptrdiff_t>(pos) : 0;
}

int FindOrMatch(lua_State* L, bool find) {
  std::size_t l1 = 0, l2 = 0;
  const char* s = luaL_checklstring(L, 1, &l1);
  const char* p = luaL_checklstring(L, 2, &l2);
  std::ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
  if (init < 0) {
    init = 0;
  } else if (static_cast<std::size_t>(init) > l1) {
    // A start beyond the end is moved to the end, where an empty match is still possible.
    init = static_cast<std::ptrdiff_t>(l1);
  }
  if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
    const char* at = PlainFind(s + init, l1 - static_cast<std::size_t>(init), p, l2);
    if (at) {
      lua_pushinteger(L, at - s + 1);
      // Positions count from 1 and the end is inclusive: "lo" in "hello" is at offset 3 and gives
      // 4 and 5.
      lua_pushinteger(L, static_cast<lua_Integer>(at - s + static_cast<std::ptrdiff_t>(l2)));
      return 2;
    }
  } else {
    MatchState ms;
    StartMatch(&ms, L, BudgetOf(L, 1), s, l1);
    bool anchor = (*p == '^');
    if (anchor) p++;
    const char* s1 = s + init;
    // The end of the subject is tried as well, so three characters allow four starts and an empty
    // subject one. An anchored pattern gets a single try at init.
    do {
      ms.level = 0;
      ms.depth = 0;
      const char* res = Match(&ms, s1, p);
      if (res) {
        // Pushing results can raise an error, for instance when memory runs out, so the count is
        // handed back first.
        Flush(&ms);
        if (find) {
          lua_pushinteger(L, s1 - s + 1);
          lua_pushinteger(L, res - s);
          return PushCaptures(&ms, nullptr, nullptr) + 2;
        }
        return PushCaptures(&ms, s1, res);
      }
    } while (s1++ < ms.srcEnd && !anchor);
    Flush(&ms);
  }
  lua_pushnil(L);
  return 1;
}

int Find(lua_State* L) {
  return FindOrMatch(L, true);
}

int MatchFunction(lua_State* L) {
  return FindOrMatch(L, false);
}

// Upvalues: the subject, the pattern, where the next search starts, the budget.
int GmatchNext(lua_State* L) {
  std::size_t ls = 0;
  const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  MatchState ms;
  StartMatch(&ms, L, BudgetOf(L, 4), s, ls);
  for (const char* src = s + static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(3)));
       src <= ms.srcEnd; src++) {
    ms.level = 0;
    ms.depth = 0;
    const char* e = Match(&ms, src, p);
    if (e) {
      Flush(&ms);
      lua_Integer next = e - s;
      // Without this the same empty match would come back forever. An empty match at the very end
      // stores a position past it, so the next call skips the loop and returns nothing, which ends
      // the iteration.
      if (e == src) next++;  // an empty match: go on at least one position
      lua_pushinteger(L, next);
      lua_replace(L, lua_upvalueindex(3));
      return PushCaptures(&ms, src, e);
    }
  }
  Flush(&ms);
  return 0;
}

int Gmatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  // Drops extra arguments, so that the four values on the stack become the upvalues in the order
  // GmatchNext reads them. Held there, both strings stay alive for as long as the iterator.
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, GmatchNext, 4);
  return 1;
}

// Copies the replacement, putting the whole match for %0 and a capture for %1 to %9; '%' before
// any other character gives that character.
void AddReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  std::size_t l = 0;
  const char* news = lua_tolstring(ms->L, 3, &l);
  for (std::size_t i = 0; i < l; i++) {
    if (news[i] != kEscape) {
      luaL_addchar(b, news[i]);
    } else {
      i++;  // a final '%' is followed by the string's terminating zero
      if (!(kClasses.bits[Byte(news[i])] & kDigit)) {
        luaL_addchar(b, news[i]);
      } else if (news[i] == '0') {
        luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
      } else {
        PushOneCapture(ms, news[i] - '1', s, e);
        luaL_addvalue(b);
      }
    }
  }
}

// Adds one replacement to the buffer. A function receives the captures, or the whole match if
// there are none; a table is looked up with the first of these. The text case adds straight to the
// buffer and so returns before the check of the result.
void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms->L;
  switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      AddReplacementText(ms, b, s, e);
      return;
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      int n = PushCaptures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      PushOneCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
  }
  if (!lua_toboolean(L, -1)) {  // nil or false keeps the original text
    lua_pop(L, 1);
    lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
}

int Gsub(lua_State* L) {
  std::size_t srcl = 0;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checkstring(L, 2);
  int tr = lua_type(L, 3);
  // One more than the length is the most matches there can be: the empty pattern on "abc" matches
  // before each letter and at the end, four times.
  int maxReplacements = luaL_optint(L, 4, static_cast<int>(srcl + 1));
  luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                "string/function/table expected");
  bool anchor = (*p == '^');
  if (anchor) p++;
  MatchState ms;
  StartMatch(&ms, L, BudgetOf(L, 1), src, srcl);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int n = 0;
  while (n < maxReplacements) {
    ms.level = 0;
    ms.depth = 0;
    const char* e = Match(&ms, src, p);
    Flush(&ms);  // the buffer may run out of memory below
    if (e) {
      n++;
      // A replacement may run Lua code, string functions included.
      AddReplacement(&ms, &b, src, e);
      // Functions called by the replacement draw on the same budget. Without rereading it, the
      // next Flush would overwrite what they spent.
      Reload(&ms);
    }
    // An empty match or a failure copies one character and moves on, so the loop advances.
    // Replacing "x*" by "-" in "abc" gives "-a-b-c-" and a count of 4.
    if (e && e > src) {
      src = e;
    } else if (src < ms.srcEnd) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  Flush(&ms);
  // Copies what is left when the limit or the anchor stopped the loop early.
  luaL_addlstring(&b, src, static_cast<std::size_t>(ms.srcEnd - src));
  luaL_pushresult(&b);
  lua_pushinteger(L, n);
  return 2;
}

int Rep(lua_State* L) {
  std::size_t l = 0;
  const char* s = luaL_checklstring(L, 1, &l);
  lua_Number count = luaL_checknumber(L, 2);
  const StringBudget* budget = BudgetOf(L, 1);
  // An empty string or no repeat is empty at once, however large the count.
  if (l == 0 || !(count >= 1)) {
    lua_pushliteral(L, "");
    return 1;
  }
  // Compared as floating point, before the conversion, so a huge count cannot wrap around to a
  // small size.
  if (count * static_cast<lua_Number>(l) > static_cast<lua_Number>(budget->maxResult))
    return luaL_error(L, "resulting string too large");
  std::size_t n = static_cast<std::size_t>(count);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  if (l >= kRepPiece) {
    for (std::size_t i = 0; i < n; i++) luaL_addlstring(&b, s, l);
  } else {
    char piece[kRepPiece];
    const std::size_t perPiece = std::min(kRepPiece / l, n);
    std::memcpy(piece, s, l);
    // Doubles the filled part each round, capped at perPiece. more does not exceed filled, so
    // source and target do not overlap, as memcpy requires.
    for (std::size_t filled = 1; filled < perPiece;) {
      const std::size_t more = std::min(filled, perPiece - filled);
      std::memcpy(piece + filled * l, piece, more * l);
      filled += more;
    }
    // For "abc" 3000 times a piece holds 1365 copies: two pieces make 2730, and the line after
    // adds the last 270.
    for (; n >= perPiece; n -= perPiece) luaL_addlstring(&b, piece, perPiece * l);
    luaL_addlstring(&b, piece, n * l);
  }
  luaL_pushresult(&b);
  return 1;
}

}  // namespace

// The string library must already be open, since its table is changed in place and its other
// functions stay. Calls written as s:find(...) reach the new functions too, because the strings'
// metatable looks them up in that same table.
void OpenBoundedStrings(lua_State* state, StringBudget* budget) {
  static const luaL_Reg kFunctions[] = {
      {"find", Find}, {"match", MatchFunction}, {"gmatch", Gmatch}, {"gsub", Gsub}, {"rep", Rep}};
  lua_getglobal(state, LUA_STRLIBNAME);
  for (const luaL_Reg& f : kFunctions) {
    lua_pushlightuserdata(state, budget);
    lua_pushcclosure(state, f.func, 1);
    lua_setfield(state, -2, f.name);
  }
  // The old name of gmatch, where the library still has it.
  lua_getfield(state, -1, "gfind");
  if (!lua_isnil(state, -1)) {
    lua_getfield(state, -2, "gmatch");
    lua_setfield(state, -3, "gfind");
  }
  lua_pop(state, 2);
}
