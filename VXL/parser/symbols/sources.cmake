# Symbols and the symbol factory.
list(APPEND KELLVXLPRSR_SOURCES
  VxlSymbolIO.cpp
  CVxlSimpleMarkerSymbol.cpp
  CVxlSimpleLineSymbol.cpp
  CVxlSimplePolygonSymbol.cpp
  CVxlSimpleFillSymbol.cpp
  CVxlTextSymbol.cpp
  CVxlTrueTypeMarkerSymbol.cpp
  CVxlShieldSymbol.cpp
  CVxlHashLineSymbol.cpp
  CVxlGradientFillSymbol.cpp
  CVxlRasterMarkerSymbol.cpp
  CVxlRasterFillSymbol.cpp
  CVxlRasterShieldSymbol.cpp
  CVxlCalloutMarkerSymbol.cpp
  CVxlChartValue.cpp
  CVxlChartSymbol.cpp
  CVxlAcetateTextMarkerSymbol.cpp
  VxlSymbolFactory.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  VxlSymbolFactory_test.cpp
  CVxlChartSymbol_test.cpp
  CVxlAcetateTextMarkerSymbol_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlSymbol_fuzz SOURCES tests/fuzz/VxlSymbol_fuzz.cpp LIBS libkellvxlprsr)
