-- Profiles and settings of the demo accounts (the sign-up trigger creates the rows; this fills
-- them in and is safe to run again).

insert into public.profiles (id, name, username, email, bio, gender, country, city, birth_date)
values
    ('d0000000-0000-4000-8000-000000000001', 'ليلى أحمد', 'layla', 'layla@example.com',
     'أحب القراءة والسفر', 'female', 'مصر', 'القاهرة', '1996-04-12'),
    ('d0000000-0000-4000-8000-000000000002', 'عمر خالد', 'omar', 'omar@example.com',
     'مهندس برمجيات', 'male', 'الأردن', 'عمّان', '1993-09-03'),
    ('d0000000-0000-4000-8000-000000000003', 'سارة يوسف', 'sara', 'sara@example.com',
     'مصممة ومحبة للطبخ', 'female', 'المغرب', 'الرباط', '1998-02-20'),
    ('d0000000-0000-4000-8000-000000000004', 'يوسف مراد', 'yusuf', 'yusuf@example.com',
     'مدرس رياضيات', 'male', 'تونس', 'صفاقس', '1990-11-07')
on conflict (id) do update
    set name = excluded.name, username = excluded.username, bio = excluded.bio,
        gender = excluded.gender, country = excluded.country, city = excluded.city,
        birth_date = excluded.birth_date;

insert into public.user_settings (user_id)
values ('d0000000-0000-4000-8000-000000000001'), ('d0000000-0000-4000-8000-000000000002'),
       ('d0000000-0000-4000-8000-000000000003'), ('d0000000-0000-4000-8000-000000000004')
on conflict (user_id) do nothing;
