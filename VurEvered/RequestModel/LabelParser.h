#pragma once

// The label theme parameters of one label renderer for one feature type
// (1 point, 2 line, 3 area, 0 shield labels), and the theme they create in
// the label engine.

#include "LabelTypes.h"

class Display;
class IVxlLabelRenderer;

class LabelParser {
  public:
    LabelParser();
    // Stores `type` and reads the theme of that type.
    void parse(IVxlLabelRenderer* renderer, int type);
    // The theme's index in the label engine (0 for an unknown type).
    int createLabelTheme(Display& display);

    // Read by tests.
    int featureType() const { return m_featureType; }
    WeightEnum featureWeight() const { return m_featureWeight; }
    WeightEnum labelWeight() const { return m_labelWeight; }
    double bufferRatio() const { return m_bufferRatio; }
    const int* priorities() const { return m_priorities; }
    int prioritySum() const { return m_prioritySum; }
    int horizontal() const { return m_horizontal; }
    int angleCount() const { return m_angleCount; }
    const double* angles() const { return m_angles; }
    HowManyLabelsEnum howMany() const { return m_howMany; }
    int linePosition() const { return m_linePosition; }
    const int* positionMatrix() const { return m_matrix; }

  private:
    void parseCommon(IVxlLabelRenderer* renderer);
    void parsePoint(IVxlLabelRenderer* renderer);
    void parseLine(IVxlLabelRenderer* renderer);
    void parseArea(IVxlLabelRenderer* renderer);
    void parseShield(IVxlLabelRenderer* renderer);
    void reset();

    WeightEnum m_featureWeight;
    WeightEnum m_labelWeight;
    double m_bufferRatio;
    int m_horizontal;
    int m_priorities[8];
    int m_prioritySum;
    int m_angleCount;
    double m_angles[8];
    HowManyLabelsEnum m_howMany;
    int m_linePosition;
    int m_matrix[15];
    int m_featureType;
};
