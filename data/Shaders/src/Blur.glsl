// Four-tap blur pixel program: the average of samplers s0..s3 at coordinates t0..t3 (the same
// picture at four offsets), scaled by c1.
void main() {
  vec4 sum = texture(s0, t0.xy) + texture(s1, t1.xy) + texture(s2, t2.xy) + texture(s3, t3.xy);
  oC0 = sum * 0.25 * c[1];
}
