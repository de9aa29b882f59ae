// Billboard vertex program: turns each quad corner towards the camera.
// Vertex layout (FVF 0x40242): v0 the quad's centre in world space, v5 colour, v7 texture
// coordinates, v8 the corner (x, y in -1..1, z the half size of the quad).
// Registers: c0 (1, 0.5, 0, 765.01); c1..c4 transposed projection; c5..c7 transposed view rows.
void main() {
  vec4 p = vec4(v0.xyz, 1.0);
  vec4 viewPos = vec4(dot(p, c[5]), dot(p, c[6]), dot(p, c[7]), c[0].x);
  viewPos.xy += v8.xy * v8.z;
  oPos = vec4(dot(viewPos, c[1]), dot(viewPos, c[2]), dot(viewPos, c[3]), dot(viewPos, c[4]));
  oD0 = v5;
  oT[0] = vec4(v7.xy, c[0].z, c[0].x);
}
