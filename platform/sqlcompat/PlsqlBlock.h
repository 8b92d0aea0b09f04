#pragma once

// The PL/SQL block compiler: the call blocks the database layer sends (a
// DECLARE of scalars and package records, assignments, procedure calls,
// IF/ELSIF, an EXCEPTION WHEN OTHERS handler that reads SQLCODE and SQLERRM)
// become the body of a PL/pgSQL function whose parameters are the block's
// placeholders, in order, named as them in lower case ("name" in the body).

#include <string>
#include <string_view>
#include <vector>

namespace sqlcompat {

// Compiles a block. binds receives the placeholder names (upper-cased) in
// $n order; body is "[DECLARE ...] BEGIN ... END". False with a message
// holding the text for a form outside the subset.
bool compileBlock(std::string_view block, std::vector<std::string>& binds, std::string& body,
                  std::string& error);
// The same; autonomous tells whether the block declares PRAGMA
// AUTONOMOUS_TRANSACTION (it runs in a transaction of its own, its COMMIT
// ends that transaction and a ROLLBACK in its handler undoes the block's
// work). A block that calls the database's raster package (sdo_geor) may
// COMMIT as its last statement: it then commits the session's transaction
// when it ends (commitsAtEnd, when given; without it such a block is
// refused). packageOwner, when given, receives the
// owner that the block's first owner.package.member call names ("" when none),
// and the block calls an engine package's member as its entry, the routine
// "package.member" of the block's search path (the owner's entries run with
// the owner's rights).
bool compileBlock(std::string_view block, std::vector<std::string>& binds, std::string& body,
                  std::string& error, bool& autonomous, std::string* packageOwner = nullptr,
                  bool* commitsAtEnd = nullptr);

// True for the name of one of the engine's stored packages (zel_util,
// version_util, ...; any case): a member named "owner.package.member" is
// that owner's entry of the member.
bool isEnginePackage(std::string_view name);
bool isStLibraryPackage(std::string_view name);

} // namespace sqlcompat
