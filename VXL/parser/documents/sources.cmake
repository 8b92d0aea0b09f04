# Request documents without a map, the remove-service command and the parser.
list(APPEND KELLVXLPRSR_SOURCES
  VxlDocumentFrame.cpp
  CVxlRemoveService.cpp
  CVxlGetServiceInfo.cpp
  CVxlGetProject.cpp
  CVxlGetRasterInfo.cpp
  ParseErrorHandler.cpp
  CVxlParser.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlParser_test.cpp
  VxlDocuments_test.cpp
  ParseErrorHandler_test.cpp
)
oru_add_fuzzer(kellvxlprsr_parser_fuzz SOURCES tests/fuzz/VxlParser_fuzz.cpp LIBS libkellvxlprsr)
