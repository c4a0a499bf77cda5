/*
 * Builds a fixed set of small meshes with pseudo-random texels, each paired with a file name.
 * Faces are given as lists of corner vertices, from which the adjacency is worked out; only the
 * mesh with subfaces has its links written by hand. One noise generator runs through all the files
 * in turn, so adding, removing or reordering a draw changes the texels of everything built after
 * it.
 */
#include "comparison_files.h"

#include <cstdint>
#include <map>

namespace Ptex::Testing {

// Links faces through directed edges: edge e runs from corner e to the next, and the neighbour
// runs along it the other way. All faces must therefore wind alike, have at most four corners and
// exist in faces already. With {0, 2, 4} and {2, 1, 4} as faces 0 and 1, edge 1 of face 0 is 2 to
// 4, and 4 to 2 is found as edge 2 of face 1.
void connectFaces(std::vector<TestFace>& faces, const std::vector<std::vector<int>>& corners) {
    std::map<std::pair<int, int>, std::pair<int, int>> edges;
    for (size_t f = 0; f < corners.size(); ++f) {
        int n = static_cast<int>(corners[f].size());
        for (int e = 0; e < n; ++e) {
            edges[{corners[f][e], corners[f][(e + 1) % n]}] = {static_cast<int>(f), e};
        }
    }
    for (size_t f = 0; f < corners.size(); ++f) {
        int n = static_cast<int>(corners[f].size());
        // Two bits per edge, cleared first because the loop only ORs them in. An open edge leaves
        // its bits zero and is told apart by face -1.
        faces[f].info.adjEdges = 0;
        for (int e = 0; e < n; ++e) {
            auto it = edges.find({corners[f][(e + 1) % n], corners[f][e]});
            faces[f].info.adjFaces[e] = it == edges.end() ? -1 : it->second.first;
            if (it != edges.end()) {
                faces[f].info.adjEdges |= static_cast<uint8_t>(it->second.second << (2 * e));
            }
        }
    }
}

namespace {

// A fixed sequence, so the files never change.
class Noise {
  public:
    float next() {
        // Unsigned arithmetic wraps, which keeps the sequence the same everywhere. The upper 24
        // bits fit a float exactly, so the result lies in [0, 1): the first seed, 1022226848,
        // gives 3993073 / 16777216, about 0.238.
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<float>(seed_ >> 8) / 16777216.f;
    }

    // Fills a face with channels interleaved per texel. The alpha channel stays at 0.2 or above,
    // so it never reaches zero; pass -1 for no alpha.
    TestFace face(int ulog2, int vlog2, int nchan, int alpha) {
        TestFace f;
        f.info.ulog2 = static_cast<int8_t>(ulog2);
        f.info.vlog2 = static_cast<int8_t>(vlog2);
        for (int i = 0; i < (1 << ulog2) * (1 << vlog2); ++i) {
            for (int c = 0; c < nchan; ++c) {
                f.texels.push_back(c == alpha ? 0.2f + 0.8f * next() : next());
            }
        }
        return f;
    }

  private:
    uint32_t seed_ = 5;
};

TestFile triangles(Noise& noise, const std::vector<std::vector<int>>& corners, int log2Base) {
    TestFile t;
    t.mesh = MeshType::Triangle;
    t.nchan = 3;
    for (size_t i = 0; i < corners.size(); ++i) {
        // Sizes cycle through three steps, so base 3 gives 8, 16 and 32 texels a side. Both axes
        // must match here.
        int log2 = log2Base + static_cast<int>(i % 3);
        t.faces.push_back(noise.face(log2, log2, 3, -1));
    }
    connectFaces(t.faces, corners);
    return t;
}

// n quads round one vertex, each of its own resolution per axis, the outer edges open.
TestFile star(Noise& noise, int n, DataType type) {
    TestFile t;
    t.type = type;
    t.nchan = 3;
    std::vector<std::vector<int>> corners;
    // Vertex 0 is the centre and the ring holds 1 to 2n. The modulo closes the star: with n = 5
    // the last quad is {0, 9, 10, 1}, sharing vertex 1 with the first, so edge 3 of each quad
    // meets edge 0 of the next.
    auto ring = [&](int i) { return 1 + i % (2 * n); };
    for (int k = 0; k < n; ++k) {
        corners.push_back({0, ring(2 * k), ring(2 * k + 1), ring(2 * k + 2)});
        t.faces.push_back(noise.face(3 + k % 2, 3 + (k / 2) % 3, 3, -1));
    }
    connectFaces(t.faces, corners);
    return t;
}

// A quad beside a triangle split into three subfaces (each with corner 0 at a corner of the
// triangle and its outer edges 0 and 3), the quad's edge pointing at the first subface met
// counter-clockwise round it.
TestFile subfaces(Noise& noise) {
    TestFile t;
    t.nchan = 3;
    // Not symmetric, which connectFaces could not express: subfaces 1 and 2 both point at edge 0
    // of the quad, while the quad names only subface 2, by its edge 3. Links among the subfaces do
    // agree in both directions, so change them in pairs.
    int adjFaces[4][4] = {{2, -1, -1, -1}, {0, 2, 3, -1}, {-1, 3, 1, 0}, {-1, 1, 2, -1}};
    int adjEdges[4][4] = {{3, 0, 0, 0}, {0, 2, 1, 0}, {0, 2, 1, 0}, {0, 2, 1, 0}};
    for (int f = 0; f < 4; ++f) {
        TestFace face = f == 0 ? noise.face(4, 4, 3, -1) : noise.face(3, 3 - f % 2, 3, -1);
        face.info.flags = f == 0 ? 0 : FaceInfo::Subface;
        face.info.adjEdges = 0;
        for (int e = 0; e < 4; ++e) {
            face.info.adjFaces[e] = adjFaces[f][e];
            face.info.adjEdges |= static_cast<uint8_t>(adjEdges[f][e] << (2 * e));
        }
        t.faces.push_back(face);
    }
    return t;
}

}  // namespace

std::vector<std::pair<std::string, TestFile>> comparisonFiles() {
    Noise noise;
    std::vector<std::pair<std::string, TestFile>> files;
    // Valence 4, neighbours of three resolutions.
    files.emplace_back("gen_octahedron_tri.ptx", triangles(noise,
                                                           {{0, 2, 4},
                                                            {2, 1, 4},
                                                            {1, 3, 4},
                                                            {3, 0, 4},
                                                            {2, 0, 5},
                                                            {1, 2, 5},
                                                            {3, 1, 5},
                                                            {0, 3, 5}},
                                                           3));
    {
        // Valence 3, alpha, stored reductions, tiles.
        TestFile cube;
        cube.type = DataType::Half;
        cube.nchan = 4;
        // Must match the last argument given to noise.face below, which decides the channel that
        // gets the raised values.
        cube.alpha = 3;
        cube.tileLog2 = 4;
        cube.reductions = true;
        std::vector<std::vector<int>> corners = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (size_t i = 0; i < corners.size(); ++i) {
            cube.faces.push_back(noise.face(6, 6, 4, 3));
        }
        connectFaces(cube.faces, corners);
        files.emplace_back("gen_cube_half_rgba_tiled.ptx", cube);
    }
    {
        // Constant faces among 16-bit ones, black borders round an open grid.
        TestFile grid;
        grid.type = DataType::UInt16;
        grid.nchan = 2;
        grid.uBorder = grid.vBorder = BorderMode::Black;
        std::vector<std::vector<int>> corners;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                // Vertices are numbered four to a row, so the quad at i = 1, j = 2 has corners 9,
                // 10, 14 and 13.
                int v = j * 4 + i;
                corners.push_back({v, v + 1, v + 5, v + 4});
                TestFace f = noise.face(2 + (i + j) % 3, 2 + (i + j) % 3, 2, -1);
                // Holds for the two faces with i + j = 3. Their full texels are drawn and then
                // replaced by one value per channel, while the resolution stays as set.
                if ((i + j) % 4 == 3) {
                    f.info.flags = FaceInfo::Constant;
                    f.texels = {noise.next(), noise.next()};
                }
                grid.faces.push_back(f);
            }
        }
        connectFaces(grid.faces, corners);
        files.emplace_back("gen_grid_uint16_black.ptx", grid);
    }
    files.emplace_back("gen_tetrahedron_tri.ptx",
                       triangles(noise, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}, 3));
    files.emplace_back(
        "gen_icosahedron_tri.ptx",
        triangles(noise, {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                          {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                          {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                          {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}},
                  2));
    // The last triangle returns to vertex 1, so the fan closes round vertex 0 with valence 6 and
    // only its outer edges are open.
    files.emplace_back(
        "gen_fan6_tri.ptx",
        triangles(noise, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}, {0, 6, 1}}, 3));
    files.emplace_back("gen_star5_float.ptx", star(noise, 5, DataType::Float));
    files.emplace_back("gen_star6_uint8.ptx", star(noise, 6, DataType::UInt8));
    files.emplace_back("gen_subfaces_uint8.ptx", subfaces(noise));
    return files;
}

}  // namespace Ptex::Testing
