#pragma once

#include <unicode/umachine.h>

class COruUString;
class CFormatter;

// The typed value of an XML attribute of the request protocol.
class CVxlAttr {
  public:
    enum AttrType {
        NONE = 0,
        BOOL = 1,
        STRING = 2,
        INT = 3,
        UCHAR = 4,
        DOUBLE = 5,
        COLOR = 6,
        XY = 7
    };

    virtual AttrType getType() = 0;
    virtual int isSet() = 0;
    virtual COruUString& getString() = 0;
    virtual int getInt() = 0;
    virtual UChar getUChar() = 0;
    virtual int getBool() = 0;
    virtual double getDouble() = 0;
    virtual void getColor(unsigned char& r, unsigned char& g, unsigned char& b) = 0;
    virtual void getXY(double& x, double& y) = 0;
    virtual void set(double d) = 0;
    virtual COruUString& toString(CFormatter* formatter) = 0;

  protected:
    ~CVxlAttr() = default;
};
