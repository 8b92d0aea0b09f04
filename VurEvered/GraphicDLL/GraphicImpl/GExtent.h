#pragma once

// The map window: e1, e2 the map coordinates of the lower-left corner of the
// buffer, e3, e4 its map width and height.
class GExtent {
  public:
    void Set(double a, double b, double c, double d) {
        e1 = a;
        e2 = b;
        e3 = c;
        e4 = d;
        isSet = true;
    }
    // Copies the values into the non-null pointers; nothing while unset.
    void Get(double* a, double* b, double* c, double* d) const {
        if (!isSet)
            return;
        if (a)
            *a = e1;
        if (b)
            *b = e2;
        if (c)
            *c = e3;
        if (d)
            *d = e4;
    }
    bool IsSet() const { return isSet; }

    double e1 = 0, e2 = 0, e3 = 0, e4 = 0;
    bool isSet = false;
};
