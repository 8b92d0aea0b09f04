# Request documents without a map, the remove-service command and the parser.
list(APPEND KELLVXLPRSR_SOURCES
  documents/VxlDocumentFrame.cpp
  documents/CVxlRemoveService.cpp
  documents/CVxlGetServiceInfo.cpp
  documents/CVxlGetProject.cpp
  documents/CVxlGetRasterInfo.cpp
  documents/ParseErrorHandler.cpp
  documents/CVxlParser.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlParser_test.cpp
  VxlDocuments_test.cpp
  ParseErrorHandler_test.cpp
)
oru_add_fuzzer(kellvxlprsr_parser_fuzz SOURCES tests/fuzz/VxlParser_fuzz.cpp LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_parser_fuzz)
