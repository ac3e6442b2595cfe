// Writes the example pictures of synthetic analyses into a folder, to look at them.
#include "plot/plot.h"
#include "plot/synthetic_analysis.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    try {
        for (const auto& [name, analysis] :
             {std::pair{"lines", plot_fixture::Lines()},
              std::pair{"intersections", plot_fixture::Intersections()}}) {
            plot::Write_Figure(analysis, folder + "/" + name + ".png");
            plot::Write_Figure(analysis, folder + "/" + name + ".svg");
        }
    } catch (const plot::cPlot_Error& error) {
        std::cerr << "plot_examples: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
