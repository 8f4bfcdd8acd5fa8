// The holder's half profile as numbers: the axis turn, arcs to chords, counting, turning,
// reversing, and the sizes of the holder's stages.
#pragma once

#include <vector>

#include "cam_gt.h"

// One record of the profile: the host's 2D geometry record.
typedef gt ProfileSegment;

// The most chords one arc becomes, whatever the tolerance: a tolerance so small that the formula
// asks for more gets this many (their sagitta then exceeds it).
const int kMaxChordsPerArc = 4096;

// The rotation (radians) that turns the axis from the end nearer to the pick onto +Y:
// 1.570796326794896 - angle of the axis direction (0 for an axis of no length).
double AxisRotation(const p_2d& first, const p_2d& second, const p_2d& pick);

// The number of chords for an arc of radius r and sweep sw (radians) at tolerance t: one when
// t >= r; else ceil(|r sw / (a 2 r)|) with a = asin(2 s / 2r), s = sqrt(2 r t - t^2), at most
// kMaxChordsPerArc; 0 for a sweep of 0 or a tolerance that is not a positive number.
int ArcChordCount(double r, double sw, double t);

// Appends the arc's chords as line records.
void AppendArcChords(const ProfileSegment& arc, double t, std::vector<ProfileSegment>& profile);

// An arc record running the other way: start at start + sweep (kept within one turn), sweep negated.
void ReverseArc(ProfileSegment& arc);

// A record tall enough to be a stage of the holder: its height |y1 - y2| is not less than |tol|.
bool IsHolderStage(const ProfileSegment& segment, double tol);

// The records that are holder stages.
int CountProfileSegments(const std::vector<ProfileSegment>& profile, double tol);

// Turns every record's two end points about the origin.
void RotateProfile(std::vector<ProfileSegment>& profile, double angle);

// Last record first, each record's end points swapped.
void ReverseProfile(std::vector<ProfileSegment>& profile);

// A holder size rounded to 2 decimals (metric) or 3 (inch): floor(v 10^k + 0.5) / 10^k.
double RoundHolderSize(double value, bool metric);
