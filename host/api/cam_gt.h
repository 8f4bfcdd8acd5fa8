// The host's 2D geometry record (gt): a line or an arc in the plane of one view, made from an
// entity; its end points; turning a 2D point about the origin.
#pragma once

#include <windows.h>

#include "cam_types.h"

// Coordinates are the x and y of the view the record was made in; z is dropped.
struct gt {
    char kind;  // 'L' line, 'A' arc, 'P' point, 'S' spline, 0 nothing
    struct {
        p_2d e1;  // first end point (a point: the point; a spline: its first control point)
        p_2d e2;  // second end point (a point: the point; a spline: its last control point)
    } li;
    struct {
        p_2d c;     // centre
        double r;   // radius
        double sa;  // start angle, radians from the view's x axis
        double sw;  // sweep, radians; negative runs clockwise seen in the view
    } ar;
};

// Fills *record from the entity in the coordinates of view `view` (1: the top view, whose x and y
// are the world's). An arc keeps its centre, radius and angles, its sweep turned round when the
// arc's view faces the other way. False, with kind 0, for an arc whose plane is not parallel to
// the view's, a mesh, a null argument or a view the part lacks.
KELVO_EXPORT bool ent_to_gt(gt* record, int view, const ent* entity);

// The record's first and second end point: a line's own, an arc's at its start angle and at start
// plus sweep (c + r (cos a, sin a)).
KELVO_EXPORT void get_gt_endpoints(const gt* record, p_2d* first, p_2d* second);

// Turns the point about the origin by the angle of that cosine and sine (counter-clockwise for a
// positive sine): (c x - s y, s x + c y).
KELVO_EXPORT void rotate_pt(p_2d* point, double cosine, double sine);
