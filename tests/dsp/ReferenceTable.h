/*
 * Reads a comma-separated table into rows of doubles for tests that pick columns by position.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

/** Rows of numbers from a CSV table written by dsp_reference.py. */
inline std::vector<std::vector<double>> readReferenceTable (const std::string& name)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in (std::string (QN_DSP_REFERENCE_DIR) + "/" + name);
    std::string line;
    /* An unopened file yields no rows, hence the callers' row count checks. */
    while (std::getline (in, line))
    {
        std::vector<double> row;
        std::stringstream ss (line);
        std::string cell;
        while (std::getline (ss, cell, ','))
            row.push_back (std::stod (cell));
        /* Empty lines add no row. */
        if (! row.empty())
            rows.push_back (row);
    }
    return rows;
}
