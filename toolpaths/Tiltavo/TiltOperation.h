// Creating the tilt operation in cur_op and editing its parameters.
#pragma once

// Makes cur_op a new tilt operation with the current tool and adds it to the part; false when the
// host refuses it or there is no tool to give it (an operation already added stays in the list).
bool CreateTiltOperation();

// Runs the parameter dialog for the operation in cur_op and applies it: 0, or 3 when the person
// cancels or the host refuses the changed operation.
int EditTiltOperation();
