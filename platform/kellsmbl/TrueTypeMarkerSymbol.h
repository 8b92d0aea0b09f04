#pragma once

// A point drawn as one character of a font, optionally rotated by a fixed
// angle or by the angle in an attribute field, with the character itself
// taken from a field when the symbol names one.

#include "SmblSymbol.h"
#include "SmblText.h"

class __attribute__((visibility("default"))) TrueTypeMarkerSymbol : public SmblSymbol {
  public:
    void setFont(const COruUString& name) { m_text.font = name; }
    void setFontColor(const GColor& color) { m_text.color = color; }
    void setBackground(bool on) { m_text.background = on; }
    void setBackColor(const GColor& color) { m_text.backColor = color; }
    void setGlowing(bool on) { m_text.glowing = on; }
    void setGlowColor(const GColor& color) { m_text.glowColor = color; }
    void setStyle(int style) { m_text.style = style; }
    void set3D(bool on) { m_text.threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    void setSize(int size) { m_text.size = size > 0 ? size : 1; }
    // 0 arithmetic (counter-clockwise from east), 1 geographic (clockwise
    // from north), 2 arithmetic modulo 360.
    void setRotateMethod(int method) { m_rotateMethod = method; }
    void setAngle(double angle) { m_angle = angle; }
    void setAngleField(const COruUString& field) { m_angleField = field; }
    void setCharacter(int character) { m_character = character; }
    void setCharacterField(const COruUString& field) { m_characterField = field; }
    void setHotSpot(int x, int y);
    int getSize(double& w, double& h, double& dx, double& dy) override;

    const SmblText& text() const { return m_text; }
    int getCharacter() const { return m_character; }
    double getAngle() const { return m_angle; }
    int getRotateMethod() const { return m_rotateMethod; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;

  private:
    int drawFeature(IOruFeature* feature, int type) override;
    double drawnAngle(double angle) const;

    SmblText m_text;
    int m_rotateMethod = 1;
    double m_angle = 0.0;
    COruUString m_angleField;
    int m_character = 65;
    COruUString m_characterField;
    bool m_hasHotSpot = false;
    int m_hotX = 0, m_hotY = 0;
    // Per feature while it is drawn.
    double m_featureAngle = 0.0;
    int m_featureCharacter = 0;
};
