#pragma once

// Turns a parsed renderer element into a renderer object.

class Display;
class IOruSymbolRenderer;
class IVxlRenderer;
class Properties;

class RendererParser {
  public:
    void setCSeparator(unsigned short c) { m_cSeparator = c; }
    void setTSeparator(unsigned short c) { m_tSeparator = c; }
    // The renderer with one reference, or null (unknown kind, or its parse
    // failed: the renderer has reported why).
    IOruSymbolRenderer* parse(Properties* properties, Display& display, IVxlRenderer* request,
                              int featureType);

  private:
    unsigned short m_cSeparator = 0;
    unsigned short m_tSeparator = 0;
};
