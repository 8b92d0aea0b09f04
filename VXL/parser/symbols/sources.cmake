# Symbols and the symbol factory.
list(APPEND KELLVXLPRSR_SOURCES
  symbols/CVxlSimpleMarkerSymbol.cpp
  symbols/CVxlSimpleLineSymbol.cpp
  symbols/CVxlSimplePolygonSymbol.cpp
  symbols/CVxlSimpleFillSymbol.cpp
  symbols/CVxlTextSymbol.cpp
  symbols/CVxlTrueTypeMarkerSymbol.cpp
  symbols/CVxlShieldSymbol.cpp
  symbols/CVxlHashLineSymbol.cpp
  symbols/CVxlGradientFillSymbol.cpp
  symbols/CVxlRasterMarkerSymbol.cpp
  symbols/CVxlRasterFillSymbol.cpp
  symbols/CVxlRasterShieldSymbol.cpp
  symbols/CVxlCalloutMarkerSymbol.cpp
  symbols/CVxlChartValue.cpp
  symbols/CVxlChartSymbol.cpp
  symbols/CVxlAcetateTextMarkerSymbol.cpp
  symbols/VxlSymbolFactory.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  VxlSymbolFactory_test.cpp
  CVxlChartSymbol_test.cpp
  CVxlAcetateTextMarkerSymbol_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlSymbol_fuzz SOURCES tests/fuzz/VxlSymbol_fuzz.cpp LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_VxlSymbol_fuzz)
