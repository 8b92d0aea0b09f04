#pragma once

// Where a placed label is drawn: the start of its baseline in map
// coordinates and its angle in degrees, counter-clockwise from the x axis.
struct COruPlace {
    double x;
    double y;
    double angle;
};
