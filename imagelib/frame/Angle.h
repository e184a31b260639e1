// Angle - the library's one angle convention: positive turns
// counter-clockwise as the page is seen (rows growing downwards), held in
// 1/128 degree, the unit of the exported calls and the orientation hooks.
// Degrees and radians are converted at the boundaries that take them.
//
//   LFAngle::FromUnits / FromDegrees / FromRadians
//   Units, Degrees, WholeDegrees, Radians
//   kLFQuarterTurn, kLFHalfTurn, kLFThreeQuarterTurn
//
// Conversions to the integer unit truncate toward zero, except that a
// value within a millionth of a unit of a whole unit is that unit: 60
// degrees given in radians comes to 7679.9999999 units and is 7680.
#pragma once

#include <cmath>
#include <cstdint>

class LFAngle {
public:
    static constexpr int32_t kUnitsPerDegree = 128;

    constexpr LFAngle() = default;
    static constexpr LFAngle FromUnits(int32_t units) { return LFAngle(units); }
    static LFAngle FromDegrees(double degrees)
    {
        const double units = degrees * kUnitsPerDegree;
        const double nearest = std::round(units);
        return LFAngle(
            static_cast<int32_t>(std::fabs(units - nearest) < kUnitSlack ? nearest : units));
    }
    static LFAngle FromRadians(double radians) { return FromDegrees(radians * kDegreesPerRadian); }

    constexpr int32_t Units() const { return units_; }
    double Degrees() const { return static_cast<double>(units_) / kUnitsPerDegree; }
    // Whole degrees, the fraction dropped toward zero.
    constexpr int32_t WholeDegrees() const { return units_ / kUnitsPerDegree; }
    double Radians() const { return Degrees() / kDegreesPerRadian; }

    constexpr bool operator==(LFAngle other) const { return units_ == other.units_; }
    constexpr bool operator!=(LFAngle other) const { return units_ != other.units_; }

private:
    static constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
    static constexpr double kUnitSlack = 1e-6;
    constexpr explicit LFAngle(int32_t units) : units_(units) {}
    int32_t units_ = 0;
};

constexpr LFAngle kLFQuarterTurn = LFAngle::FromUnits(90 * LFAngle::kUnitsPerDegree);
constexpr LFAngle kLFHalfTurn = LFAngle::FromUnits(180 * LFAngle::kUnitsPerDegree);
constexpr LFAngle kLFThreeQuarterTurn = LFAngle::FromUnits(270 * LFAngle::kUnitsPerDegree);
