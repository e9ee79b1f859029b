#pragma once

// The whole run, from the banner to the final prompt; returns the exit status.
int RunCalculator();
