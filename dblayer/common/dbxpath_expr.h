#pragma once

// XPath constraints of queries on XML columns, as both database layers read
// them: an expression of location paths with predicates ("/a/b[c > 1 AND
// CONTAINS(d, 'w')] OR //*[CONTAINS(., 'w')]", "location_alias(3) = 2")
// read into a tree of terms and conditions. Each layer selects the
// documents of a condition from its column's index table (or, for "//*",
// from the document text) and combines them as the connectors say, AND
// binding tighter than OR; the set helpers here do the combining.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zeltypes.h"

namespace zelxpath {

enum {
    kSyntax = -345,      // "Incorrect xpath syntax."
    kUnsupported = -346, // "Xpath expression not supported in the current release."
    kNoIndex = -370,     // "Cannot use XPath expressions on a column that has no XML index."
    kBadAlias = -351,
    kBadPredicate = -352,
    kBadOperator = -353,
    kBadContains = -354,
    kEmptyElement = -355,
    kBadToken = -356,
};

// Connectors and operators of a condition.
enum {
    opAnd = 1,
    opOr = 2,
    opEq = 3,
    opNe = 4,
    opLe = 5,
    opLt = 6,
    opGe = 7,
    opGt = 8,
    opContains = 9
};
// Value kinds of a condition: a number (searched among the double values),
// a text (full-text search), a varchar (a short string compared whole).
enum { kindNone = 0, kindNumber = 1, kindText = 2, kindVarchar = 3 };

// One condition of a predicate, or a parenthesised group of them.
struct Pred {
    bool group = false;
    std::u16string path;    // of the term that holds it
    std::u16string element; // "." the element itself
    bool attribute = false;
    bool alias = false; // element holds the alias number
    std::u16string value;
    int kind = kindNone;
    double number = 0;
    int op = 0;
    std::unique_ptr<Pred> next;
    int connector = 0; // to next
    std::unique_ptr<Pred> sub;

    Pred() = default;
    Pred(Pred&&) = default;
    Pred& operator=(Pred&&) = default;
    // A long chain goes link by link, not by recursion.
    ~Pred();

    // The condition alone, without its chain or group.
    Pred condition() const;
};

// One term of an expression: a location path with its predicate chain, a
// location alias, or a parenthesised group of terms.
struct ExprNode {
    bool group = false;
    bool locAlias = false;
    std::u16string path;
    std::unique_ptr<Pred> preds;
    std::unique_ptr<ExprNode> next;
    int connector = 0; // to next
    std::unique_ptr<ExprNode> sub;

    ExprNode() = default;
    ~ExprNode();
};

// The declared data type of a tag path in the searched column's index (2
// double, 3 varchar, 1 string), 0 when the index has no such tag.
using TagTypeOf = std::function<int(const std::u16string& tag)>;

// Reads an expression (an empty one gives no tree): 0 with *root, or -345
// (its detail code, -351 to -356, as the extended code) or -346 with *error
// filled (the text up to the failing character, the detail's message).
// tag_type may be empty (every tag undeclared). Exhausted memory throws
// std::bad_alloc.
int parse(const std::u16string& text, const TagTypeOf& tag_type, std::unique_ptr<ExprNode>* root,
          ZE_ERRORW* error);

// Fills an error record: code, detail, the context (its last 255
// characters) and the text.
void fill_error(ZE_ERRORW* error, int code, int detail, const std::u16string& context,
                const std::u16string& text);
// "[message]" of an engine code.
std::u16string detail_text(int code);

// The tag a condition names: the path, "/@" or "/" and the element.
std::u16string tag_of(const Pred& p);
// Whether any term of the expression reads the index table.
bool needs_index(const ExprNode* node);

// Sorted sets of document ids.
using Ids = std::vector<int32_t>;
Ids intersect(const Ids& a, const Ids& b);
Ids unite(const Ids& a, const Ids& b);
// A chain's results joined by its connectors: every run of AND first, then
// the ORs (connectors[k] joins sets k and k + 1).
Ids combine(const std::vector<Ids>& sets, const std::vector<int>& connectors);
// A LIKE pattern matching the text literally (escape character "\").
std::u16string like_literal(const std::u16string& s);
// The tag names whose index rows a condition reads: the exact name, and
// LIKE patterns (escape character "\") for a descendant step ("//") and,
// for a condition without a value, the tags below.
void tag_patterns(const Pred& p, std::u16string* exact, std::vector<std::u16string>* likes);

// The walk of an expression that both layers' searches share: the terms
// and groups of a chain combined by their connectors; a chain of
// conditions searched in one statement when it can be (numbers of one
// element, or word searches of one element), else condition by condition.
// The layer's search answers the three kinds of statement.
class Walk {
  public:
    virtual ~Walk() = default;
    int expr(const ExprNode* node, Ids* out);

  protected:
    // The documents of one condition; of a combinable chain; of a bare path.
    virtual int condition(const Pred& p, Ids* out) = 0;
    virtual int combined(const Pred* first, Ids* out) = 0;
    virtual int bare(const std::u16string& path, Ids* out) = 0;

  private:
    static bool combinable(const Pred* first);
    int preds(const Pred* first, Ids* out);
};

} // namespace zelxpath
