#pragma once
// Either kind of hole, so one query at a tap finds board holes and plate holes alike.
namespace Torvik {

class Screw;

class IHole {
public:
    virtual ~IHole() = default;
    virtual bool CanPin() const = 0;  // the hole is free
    virtual void Pin(Screw* screw) = 0;
    virtual void UnPin() = 0;
};

}  // namespace Torvik
