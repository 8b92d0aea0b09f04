# The engine's public entry set, for every shared library that carries the
# engine client: libzel itself, and the per-connection server library, in
# whose process server-side plug-ins call the engine.
#
# zel_entry_lists(<var>): every entry list of the library (one line per
# entry), sorted; a changed list configures the build again, so that an
# exported-symbol list made from them always follows the lists.
#
# zel_export_globals(<var> <lists>): the global lines of a version script
# for those entries. Entries of C linkage (the areas of a public header) and
# the name texts are matched by name, the others by their mangled name's
# length-prefixed identifier.

set(ZEL_EXPORTS_BASE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(zel_entry_lists out_var)
  file(GLOB _lists CONFIGURE_DEPENDS ${ZEL_EXPORTS_BASE_DIR}/*/*_entries.h
       ${ZEL_EXPORTS_BASE_DIR}/client/*/*_entries.h
       ${ZEL_EXPORTS_BASE_DIR}/include/zel/*_entries.h)
  list(SORT _lists)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_lists})
  set(${out_var} ${_lists} PARENT_SCOPE)
endfunction()

function(zel_export_globals out_var lists)
  set(_globals "")
  foreach(_l IN LISTS lists)
    file(READ ${_l} _c)
    string(REGEX MATCHALL "(ZEL_ENTRY|ZEL_API_ENTRY|ZEL_TRACED_ENTRY)\\([^,]*,[ \n]*(ZE|ZES|ZLXVOL|ZLXVOLINFO)_[A-Za-z0-9_]+" _fns "${_c}")
    foreach(_f IN LISTS _fns)
      string(REGEX REPLACE ".*[ ,\n]((ZE|ZES|ZLXVOL|ZLXVOLINFO)_[A-Za-z0-9_]+)$" "\\1" _n "${_f}")
      string(LENGTH "${_n}" _len)
      # The C name as a pattern of itself (its last letter in brackets), so
      # that the linker accepts it while the entry still has C++ linkage.
      string(REGEX REPLACE "(.)$" "[\\1]" _cname "${_n}")
      string(APPEND _globals "    ${_cname};\n    _Z${_len}${_n}*;\n")
    endforeach()
    string(REGEX MATCHALL "ZEL_NAME_ENTRY\\(ZE_[A-Za-z0-9_]+" _data "${_c}")
    foreach(_d IN LISTS _data)
      string(REPLACE "ZEL_NAME_ENTRY(" "" _n "${_d}")
      string(APPEND _globals "    ${_n};\n")
    endforeach()
  endforeach()
  set(${out_var} "${_globals}" PARENT_SCOPE)
endfunction()
